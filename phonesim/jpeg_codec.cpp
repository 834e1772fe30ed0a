/*
 * Converts between RGB pixels and JPEG bytes with libjpeg, and shrinks pictures by averaging.
 * Encoding and decoding take the same course: allocate the state, install the error hooks, mark
 * the return point with setjmp, then make the library calls in the order libjpeg requires. A fatal
 * library error jumps back to that mark, the function returns an empty result, and the state's
 * destructor frees what libjpeg had allocated. ScaleToFit works on pixels alone.
 */
#include "phonesim/jpeg_codec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <jpeglib.h>

namespace vexa::phonesim {
namespace {

// A picture's header can claim any size: beyond this it is not decoded.
constexpr std::uint64_t kMaxDecodedPixels = 40'000'000;

// libjpeg ends a failed call through error_exit, which would end the process by default:
// it jumps back to the call's start instead.
struct JumpingErrors {
    // Must stay the first member: libjpeg hands back only a pointer to the manager, and JumpBack
    // casts it to the whole struct to reach jump.
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
};

void JumpBack(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JumpingErrors*>(info->err)->jump, 1);
}

// Counts warnings as libjpeg's own handler does, without printing them.
void CountWarnings(j_common_ptr info, int level) {
    // libjpeg reports warnings with level -1 and trace messages with 0 or more. DecodeJpeg relies
    // on this count to refuse damaged pictures.
    if (level < 0) {
        ++info->err->num_warnings;
    }
}

void UseJumpingErrors(JumpingErrors& errors) {
    // This call fills in all the callbacks, so the two replacements have to follow it.
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JumpBack;
    errors.manager.emit_message = CountWarnings;
}

// The state of one encode or decode lives on the heap, so that nothing the jump skips
// needs destroying and nothing it returns to was changed on the stack after setjmp.
struct Encoding {
    // Starts zeroed, so that destroying it does nothing if the jump came before libjpeg had set up
    // its memory manager.
    jpeg_compress_struct info{};
    JumpingErrors errors;
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    ~Encoding() {
        jpeg_destroy_compress(&info);
        // jpeg_mem_dest allocates this buffer with malloc and leaves it to the caller, so
        // jpeg_destroy_compress does not free it.
        std::free(output);
    }
};

struct Decoding {
    jpeg_decompress_struct info{};
    JumpingErrors errors;
    std::optional<RgbImage> image;
    ~Decoding() { jpeg_destroy_decompress(&info); }
};

}  // namespace

std::string EncodeJpeg(const RgbImage& image, int quality) {
    if (image.width <= 0 || image.height <= 0) {
        return {};
    }
    const auto state = std::make_unique<Encoding>();
    jpeg_compress_struct& info = state->info;
    UseJumpingErrors(state->errors);
    // The error manager and the jump target must be in place before jpeg_create_compress, which
    // can already fail.
    info.err = &state->errors.manager;
    if (setjmp(state->errors.jump)) {
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &state->output, &state->outputSize);
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first. They also set a quality, so the
    // caller's quality comes after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.pixels.data() + info.next_scanline * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Writes out the remaining data and settles output and outputSize, which are not final before
    // this call.
    jpeg_finish_compress(&info);
    return std::string(reinterpret_cast<const char*>(state->output), state->outputSize);
}

std::optional<RgbImage> DecodeJpeg(std::string_view bytes) {
    if (bytes.empty()) {
        return std::nullopt;
    }
    const auto state = std::make_unique<Decoding>();
    jpeg_decompress_struct& info = state->info;
    UseJumpingErrors(state->errors);
    info.err = &state->errors.manager;
    if (setjmp(state->errors.jump)) {
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    // The size is checked before any pixel memory is allocated, in 64 bits so that the product
    // cannot wrap. 8000 x 5000 is exactly the limit and passes; 8000 x 5001 is refused.
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK ||
        std::uint64_t{info.image_width} * info.image_height > kMaxDecodedPixels) {
        return std::nullopt;
    }
    // Set after jpeg_read_header, which chooses a default, and before decompression starts. The
    // stride below relies on three bytes per pixel.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    state->image.emplace(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    const std::size_t stride = static_cast<std::size_t>(info.output_width) * 3;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = state->image->pixels.data() + info.output_scanline * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    // A picture cut short decodes to grey rows with a warning: only a whole one counts.
    if (state->errors.manager.num_warnings > 0) {
        return std::nullopt;
    }
    jpeg_finish_decompress(&info);
    return std::move(state->image);
}

RgbImage ScaleToFit(const RgbImage& image, int maxSide) {
    if (image.width <= maxSide && image.height <= maxSide) {
        return image;
    }
    const bool wide = image.width >= image.height;
    // The longer side becomes maxSide and the other follows in proportion, rounded down: 4000 x
    // 3000 with maxSide 320 gives 320 x 240. For 1000 x 2 with maxSide 100 the height would come
    // to 0, so it is raised to 1.
    const int width = wide ? maxSide : std::max(1, image.width * maxSide / image.height);
    const int height = wide ? std::max(1, image.height * maxSide / image.width) : maxSide;
    RgbImage scaled(width, height);
    for (int y = 0; y < height; ++y) {
        // Each target row averages the source rows from top up to, but not including, bottom.
        // Shrinking 5 rows to 2 gives rows 0-1 and 2-4, so none is skipped or used twice. The max
        // keeps the box at least one row high, so the area divided by is not zero.
        const int top = y * image.height / height;
        const int bottom = std::max(top + 1, (y + 1) * image.height / height);
        for (int x = 0; x < width; ++x) {
            const int left = x * image.width / width;
            const int right = std::max(left + 1, (x + 1) * image.width / width);
            unsigned sum[3] = {0, 0, 0};
            for (int sy = top; sy < bottom; ++sy) {
                const std::uint8_t* pixel =
                    &image.pixels[(static_cast<std::size_t>(sy) * image.width + left) * 3];
                for (int sx = left; sx < right; ++sx, pixel += 3) {
                    sum[0] += pixel[0];
                    sum[1] += pixel[1];
                    sum[2] += pixel[2];
                }
            }
            const unsigned area = static_cast<unsigned>((bottom - top) * (right - left));
            scaled.Set(x, y, static_cast<std::uint8_t>(sum[0] / area),
                       static_cast<std::uint8_t>(sum[1] / area),
                       static_cast<std::uint8_t>(sum[2] / area));
        }
    }
    return scaled;
}

}  // namespace vexa::phonesim
