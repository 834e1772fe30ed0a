/*
 * Turns a sound file into one PcmBuffer of fixed rate and channel count. DecodeFileToPcm looks at
 * the first four bytes and picks a path: RenderMidi fills the buffer chunk by chunk from WildMidi,
 * while DecodeWithFfmpeg passes packets to the codec, DrainCodec takes out the frames and
 * Converter resamples and appends them. The ends must be flushed in that order too, codec first
 * and then resampler. Failures come back as an empty optional, with the libraries' objects
 * released on the way.
 */
#include "platform/media/pcm_decoder.h"

#include <fstream>
#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <wildmidi_lib.h>
}

namespace vexa::media {
namespace {

// Where Debian's libwildmidi-config puts the configuration naming the freepats patches.
constexpr const char* kWildMidiConfig = "/etc/wildmidi/wildmidi.cfg";
// A MIDI file renders for at most this long, whatever its events say.
constexpr std::int64_t kMaxMidiSeconds = 600;

// FFmpeg's functions here take a pointer's address in order to null it, so this deleter and the
// four below pass the address of their own parameter.
struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct ResamplerFreer {
    void operator()(SwrContext* c) const { swr_free(&c); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// Converts decoded frames and appends them to the buffer.
class Converter {
  public:
    bool Init(const AVCodecContext& codec) {
        AVChannelLayout out{};
        av_channel_layout_default(&out, kOutputChannels);
        AVChannelLayout in{};
        // A layout with a count but no speaker order is dropped again, which zeroes its count, so
        // the step below puts in the default for that many channels: 2 unordered channels become
        // stereo, and a codec count of 0 becomes mono.
        if (codec.ch_layout.nb_channels > 0 && av_channel_layout_copy(&in, &codec.ch_layout) == 0 &&
            in.order == AV_CHANNEL_ORDER_UNSPEC) {
            av_channel_layout_uninit(&in);
        }
        if (in.nb_channels == 0) {
            av_channel_layout_default(
                &in, codec.ch_layout.nb_channels > 0 ? codec.ch_layout.nb_channels : 1);
        }
        SwrContext* raw = nullptr;
        const int made = swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_S16, kOutputRate, &in,
                                             codec.sample_fmt, codec.sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        // Owned before the results are tested, so a context that fails to initialise is freed with
        // the converter.
        swr_.reset(raw);
        return made == 0 && swr_ && swr_init(swr_.get()) == 0;
    }

    bool Append(const AVFrame* frame, PcmBuffer& pcm) {
        // An upper bound that includes samples the resampler still holds: the buffer grows by it
        // and is then cut to what swr_convert gave. A frame of 160 samples at 8000 Hz yields about
        // 882 frames at 44100 Hz, or 1764 values. A null frame asks for the held rest alone.
        const int capacity = swr_get_out_samples(swr_.get(), frame ? frame->nb_samples : 0);
        if (capacity <= 0) {
            return true;
        }
        const std::size_t at = pcm.samples.size();
        pcm.samples.resize(at + static_cast<std::size_t>(capacity) * kOutputChannels);
        auto* out = reinterpret_cast<std::uint8_t*>(pcm.samples.data() + at);
        const int got =
            swr_convert(swr_.get(), &out, capacity,
                        frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr,
                        frame ? frame->nb_samples : 0);
        if (got < 0) {
            pcm.samples.resize(at);
            return false;
        }
        pcm.samples.resize(at + static_cast<std::size_t>(got) * kOutputChannels);
        return true;
    }

  private:
    std::unique_ptr<SwrContext, ResamplerFreer> swr_;
};

// Feeds every frame the codec gives now to the converter; false on a decoding error.
bool DrainCodec(AVCodecContext& codec, AVFrame& frame, Converter& converter, PcmBuffer& pcm) {
    for (;;) {
        const int received = avcodec_receive_frame(&codec, &frame);
        // EAGAIN means the codec wants another packet, EOF that it is drained after the flush;
        // neither is an error.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
            return true;
        }
        if (received < 0) {
            return false;
        }
        const bool appended = converter.Append(&frame, pcm);
        av_frame_unref(&frame);
        if (!appended) {
            return false;
        }
    }
}

std::optional<PcmBuffer> DecodeWithFfmpeg(const std::string& path) {
    // Only real errors reach the log; notes such as estimated durations do not.
    static const bool quiet = (av_log_set_level(AV_LOG_ERROR), true);
    (void)quiet;
    AVFormatContext* rawFormat = nullptr;
    if (avformat_open_input(&rawFormat, path.c_str(), nullptr, nullptr) != 0) {
        return std::nullopt;
    }
    // Taken over only after success, since avformat_open_input frees the context itself on
    // failure.
    std::unique_ptr<AVFormatContext, FormatCloser> format(rawFormat);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) {
        return std::nullopt;
    }
    const AVCodec* decoder = nullptr;
    const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) {
        return std::nullopt;
    }
    std::unique_ptr<AVCodecContext, CodecFreer> codec(avcodec_alloc_context3(decoder));
    if (!codec ||
        avcodec_parameters_to_context(codec.get(), format->streams[stream]->codecpar) < 0 ||
        avcodec_open2(codec.get(), decoder, nullptr) < 0) {
        return std::nullopt;
    }
    Converter converter;
    if (!converter.Init(*codec)) {
        return std::nullopt;
    }
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!packet || !frame) {
        return std::nullopt;
    }
    PcmBuffer pcm{kOutputRate, kOutputChannels, {}};
    // Ends at any negative result, end of file or read error alike, and goes on to the flush with
    // what was decoded by then.
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        bool ok = true;
        if (packet->stream_index == stream) {
            // A damaged packet is skipped, as players do; the rest still plays.
            if (avcodec_send_packet(codec.get(), packet.get()) == 0) {
                ok = DrainCodec(*codec, *frame, converter, pcm);
            }
        }
        av_packet_unref(packet.get());
        if (!ok) {
            return std::nullopt;
        }
    }
    // The null packet makes the codec release frames it held back; these pass through the
    // resampler, so its own rest can be fetched only afterwards.
    avcodec_send_packet(codec.get(), nullptr);
    if (!DrainCodec(*codec, *frame, converter, pcm) || !converter.Append(nullptr, pcm)) {
        return std::nullopt;
    }
    if (pcm.samples.empty()) {
        return std::nullopt;
    }
    return pcm;
}

// WildMidi keeps one global state: initialised once, used by one caller at a time.
std::mutex& WildMidiLock() {
    static std::mutex lock;
    return lock;
}

bool WildMidiReady() {
    // A function static, so a failed start is remembered as well and not tried again in this
    // process.
    static const bool ready = WildMidi_Init(kWildMidiConfig, kOutputRate, 0) == 0;
    return ready;
}

std::optional<PcmBuffer> RenderMidi(const std::string& path) {
    std::lock_guard<std::mutex> lock(WildMidiLock());
    if (!WildMidiReady()) {
        return std::nullopt;
    }
    midi* song = WildMidi_Open(path.c_str());
    if (!song) {
        return std::nullopt;
    }
    PcmBuffer pcm{kOutputRate, kOutputChannels, {}};
    constexpr std::size_t kChunkFrames = 4096;
    // 600 s * 44100 * 2 = 52920000 values, about 106 MB. The limit is tested before each chunk, so
    // the result can pass it by less than one chunk of 8192 values.
    const std::size_t maxSamples =
        static_cast<std::size_t>(kMaxMidiSeconds) * kOutputRate * kOutputChannels;
    if (const _WM_Info* info = WildMidi_GetInfo(song)) {
        pcm.samples.reserve(std::min<std::size_t>(
            static_cast<std::size_t>(info->approx_total_samples) * kOutputChannels, maxSamples));
    }
    bool ok = true;
    while (pcm.samples.size() < maxSamples) {
        const std::size_t at = pcm.samples.size();
        pcm.samples.resize(at + kChunkFrames * kOutputChannels);
        const int bytes = WildMidi_GetOutput(song, reinterpret_cast<int8_t*>(&pcm.samples[at]),
                                             kChunkFrames * kOutputChannels * 2);
        if (bytes <= 0) {
            pcm.samples.resize(at);
            // Zero is the song's end and keeps what was rendered; a negative count fails the whole
            // file.
            ok = bytes == 0;
            break;
        }
        pcm.samples.resize(at + static_cast<std::size_t>(bytes) / 2);
    }
    WildMidi_Close(song);
    if (!ok || pcm.samples.empty()) {
        return std::nullopt;
    }
    return pcm;
}

std::string FileHead(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[4] = {};
    in.read(head, sizeof head);
    // Shorter than four bytes for a short file and empty for one that cannot be read.
    return std::string(head, static_cast<std::size_t>(in.gcount()));
}

}  // namespace

bool LooksLikeMidi(const std::string& head) {
    return head.size() >= 4 && head.compare(0, 4, "MThd") == 0;
}

std::optional<PcmBuffer> DecodeFileToPcm(const std::string& path) {
    const std::string head = FileHead(path);
    if (head.empty()) {
        return std::nullopt;
    }
    return LooksLikeMidi(head) ? RenderMidi(path) : DecodeWithFfmpeg(path);
}

}  // namespace vexa::media
