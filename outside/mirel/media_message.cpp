/*
 * Turns message files into slides and slides back into message files, with a MessagePlan as the
 * form in between. Loading decodes the bytes, writes each media part to a private folder and
 * builds slides that point at those files by path. Saving goes the other way: it gathers the
 * slides' files into a plan, encodes it and writes the result. The public entry points catch
 * exceptions from the standard library and report failure by their return value. The message owns
 * its slides and the folder, so the paths in loaded slides last as long as that folder.
 */
#include "outside/mirel/media_message.h"

#include <exception>
#include <map>
#include <utility>

#include "outside/jotter/jotter.h"
#include "outside/mirel/file_bytes.h"
#include "outside/mirel/media_types.h"
#include "outside/mirel/message_codec.h"
#include "platform/base/text_convert.h"

namespace mirel {

namespace {

// Far above what any network carries; keeps a wrong path from filling the memory.
constexpr std::size_t kMaxMessageBytes = 64u << 20;
// Applies to one picture or sound file at a time, not to their sum.
constexpr std::size_t kMaxMediaBytes = 64u << 20;

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The files of a loaded message's media, and the pictures that slides share.
struct LoadedMedia {
    // Both vectors run parallel to MessagePlan::media: entry i belongs to media part i. A null
    // picture means that no slide has asked for it yet.
    std::vector<std::wstring> paths;
    std::vector<std::shared_ptr<const MmsPicture>> pictures;
};

// A negative picture or sound index means the slide has none. Other indexes are used unchecked, so
// they must be below the number of media parts, and media.paths must be filled beforehand.
std::unique_ptr<MmsSlide> SlideFromPlan(const SlidePlan& plan, const MessagePlan& message,
                                        LoadedMedia& media) {
    auto slide = std::make_unique<MmsSlide>();
    slide->duration = plan.duration;
    slide->text = plan.text;
    slide->textKind = plan.text.empty() ? 0 : MMS_SLIDE_TEXT;
    slide->textRegion = plan.textRegion;
    if (plan.picture >= 0) {
        const auto index = static_cast<std::size_t>(plan.picture);
        // The first slide to show a part copies its bytes and later ones share that object: if
        // slides 0 and 2 both have picture 1, the bytes are copied once.
        if (!media.pictures[index]) {
            const MediaPart& part = message.media[index];
            media.pictures[index] = std::make_shared<const MmsPicture>(
                MmsPicture{media.paths[index], part.contentType, part.bytes});
        }
        slide->picture = media.pictures[index];
        slide->picturePath = media.paths[index];
        slide->pictureRegion = plan.pictureRegion;
    }
    if (plan.sound >= 0) {
        slide->soundPath = media.paths[static_cast<std::size_t>(plan.sound)];
        slide->soundKind = MMS_SLIDE_SOUND;
    }
    return slide;
}

// The picture of the slide, from its cache when that was made for the same path.
std::shared_ptr<const MmsPicture> PictureOf(MmsSlide& slide) {
    // Comparing paths makes a slide whose picturePath was changed read the new file. A file
    // rewritten under the same path is not noticed; the cached bytes are used.
    if (slide.picture && slide.picture->path == slide.picturePath) {
        return slide.picture;
    }
    const std::string path = vexa::text::WideToUtf8(slide.picturePath);
    auto bytes = ReadFileBytes(path, kMaxMediaBytes);
    if (!bytes) {
        return nullptr;
    }
    auto picture = std::make_shared<MmsPicture>();
    picture->path = slide.picturePath;
    picture->contentType = SniffMediaType(*bytes, FileNameOf(path));
    picture->bytes = std::move(*bytes);
    // Kept in the slide, so the next save needs no read unless the path changes.
    slide.picture = picture;
    return picture;
}

}  // namespace

void MediaMessage::SetText(std::wstring& field, const wchar_t* text) {
    try {
        // Null clears the field.
        field = text ? text : L"";
    } catch (const std::exception&) {
        LOG_Error("[MediaMsg] out of memory for a header text.%s:%d", __FILE__, __LINE__);
    }
}

bool MediaMessage::LoadFromFile(const wchar_t* path) {
    try {
        // A null path gives false without a log entry.
        return path && Load(path);
    } catch (const std::exception&) {
        LOG_Error("[MediaMsg] out of memory while loading a message.%s:%d", __FILE__, __LINE__);
        return false;
    }
}

bool MediaMessage::SaveToFile(const wchar_t* path) {
    try {
        return path && Save(path);
    } catch (const std::exception&) {
        LOG_Error("[MediaMsg] out of memory while saving a message.%s:%d", __FILE__, __LINE__);
        return false;
    }
}

bool MediaMessage::Load(const std::wstring& path) {
    const std::optional<std::string> bytes =
        ReadFileBytes(vexa::text::WideToUtf8(path), kMaxMessageBytes);
    if (!bytes) {
        LOG_Error("[MediaMsg] the message file cannot be read.%s:%d", __FILE__, __LINE__);
        return false;
    }
    std::optional<MessagePlan> plan = DecodeMessage(*bytes);
    if (!plan) {
        LOG_Error("[MediaMsg] the message is damaged (%zu bytes).%s:%d", bytes->size(), __FILE__,
                  __LINE__);
        return false;
    }

    // Held locally until the load has succeeded: an early return destroys the folder together with
    // the files written so far. A message without media makes no folder at all.
    std::unique_ptr<MediaFolder> folder;
    if (!plan->media.empty()) {
        folder = MediaFolder::Create();
        if (!folder) {
            LOG_Error("[MediaMsg] no folder for the message's files.%s:%d", __FILE__, __LINE__);
            return false;
        }
    }
    LoadedMedia media;
    // Sized up front with null entries because SlideFromPlan indexes into it directly.
    media.pictures.resize(plan->media.size());
    for (const MediaPart& part : plan->media) {
        const auto file =
            folder->AddFile(part.name, ExtensionForMediaType(part.contentType), part.bytes);
        if (!file) {
            LOG_Error("[MediaMsg] a file of the message cannot be written.%s:%d", __FILE__,
                      __LINE__);
            return false;
        }
        // The path comes from AddFile, not from the part's name, since the two can differ: two
        // parts named "a.jpg" become "a.jpg" and "1_a.jpg". Pushing in part order keeps the
        // indexes of the plan valid here.
        media.paths.push_back(vexa::text::Utf8ToWide(*file));
    }
    std::vector<std::unique_ptr<MmsSlide>> slides;
    slides.reserve(plan->slides.size());
    for (const SlidePlan& slidePlan : plan->slides) {
        slides.push_back(SlideFromPlan(slidePlan, *plan, media));
    }

    // Nothing below can fail: the message changes all at once, and the files of the message it
    // was go with their folder.
    subject_.swap(plan->subject);
    from_.swap(plan->from);
    to_.swap(plan->to);
    date_ = plan->date;
    // The old slides are destroyed with the local vector on return, so pointers got earlier from
    // GetSlide() end with a successful load.
    slides_.swap(slides);
    folder_.swap(folder);
    return true;
}

// Returns false at the first file that cannot be read, leaving the plan partly filled; the caller
// must then drop it.
bool MediaMessage::MakePlan(MessagePlan& plan) {
    plan.subject = subject_;
    plan.from = from_;
    plan.to = to_;
    plan.date = date_;
    // Lets a file used several times go into the message once. Slides with "/x/a.jpg", "/x/b.jpg"
    // and "/x/a.jpg" get picture indexes 0, 1 and 0. Paths are compared as text, so two spellings
    // of one file make two parts.
    std::map<std::wstring, int> mediaByPath;
    const auto addMedia = [&](const std::wstring& path, std::string contentType,
                              std::string bytes) {
        const int index = static_cast<int>(plan.media.size());
        plan.media.push_back(
            {FileNameOf(vexa::text::WideToUtf8(path)), std::move(contentType), std::move(bytes)});
        mediaByPath.emplace(path, index);
        return index;
    };
    for (const auto& slide : slides_) {
        // The reference stays good for the whole turn because addMedia grows plan.media, not
        // plan.slides.
        SlidePlan& slidePlan = plan.slides.emplace_back();
        slidePlan.duration = slide->duration;
        slidePlan.text = slide->text;
        slidePlan.textRegion = slide->textRegion;
        if (!slide->picturePath.empty()) {
            if (const auto known = mediaByPath.find(slide->picturePath);
                known != mediaByPath.end()) {
                slidePlan.picture = known->second;
            } else {
                const auto picture = PictureOf(*slide);
                if (!picture) {
                    LOG_Error("[MediaMsg] a picture of the message cannot be read.%s:%d", __FILE__,
                              __LINE__);
                    return false;
                }
                // The picture's bytes are copied since the slide's cache keeps its own; the sound
                // below is moved, as nothing else holds it.
                slidePlan.picture =
                    addMedia(slide->picturePath, picture->contentType, picture->bytes);
            }
            slidePlan.pictureRegion = slide->pictureRegion;
        }
        if (!slide->soundPath.empty()) {
            if (const auto known = mediaByPath.find(slide->soundPath); known != mediaByPath.end()) {
                slidePlan.sound = known->second;
            } else {
                // Sounds have no cache, so the file must still exist at each save, even for a
                // message that was loaded.
                const std::string path = vexa::text::WideToUtf8(slide->soundPath);
                auto bytes = ReadFileBytes(path, kMaxMediaBytes);
                if (!bytes) {
                    LOG_Error("[MediaMsg] a sound of the message cannot be read.%s:%d", __FILE__,
                              __LINE__);
                    return false;
                }
                std::string contentType = SniffMediaType(*bytes, FileNameOf(path));
                slidePlan.sound =
                    addMedia(slide->soundPath, std::move(contentType), std::move(*bytes));
            }
        }
    }
    return true;
}

bool MediaMessage::Save(const std::wstring& path) {
    MessagePlan plan;
    if (!MakePlan(plan)) {
        return false;
    }
    // Encoding finishes before the target is opened, so a failure up to here leaves an existing
    // file as it was. It also allows saving over a file the message itself came from.
    const std::optional<std::string> bytes = EncodeMessage(plan);
    if (!bytes) {
        LOG_Error("[MediaMsg] the message cannot be encoded.%s:%d", __FILE__, __LINE__);
        return false;
    }
    if (!WriteFileBytes(vexa::text::WideToUtf8(path), *bytes)) {
        LOG_Error("[MediaMsg] the message file cannot be written.%s:%d", __FILE__, __LINE__);
        return false;
    }
    return true;
}

int MediaMessage::AddSlide(MmsSlide* slide) {
    // Ownership passes at once: the slide is deleted even when -1 is returned, and the caller must
    // not use or delete it afterwards.
    std::unique_ptr<MmsSlide> owned(slide);
    if (!owned) {
        return -1;
    }
    try {
        slides_.push_back(std::move(owned));
    } catch (const std::exception&) {
        return -1;
    }
    return static_cast<int>(slides_.size() - 1);
}

bool MediaMessage::RemoveSlide(int index) {
    if (index < 0 || index >= GetSlideCount()) {
        return false;
    }
    // Destroys the slide and moves later ones down by one: after removing index 1 of three, the
    // former slide 2 is slide 1. Files in the folder stay.
    slides_.erase(slides_.begin() + index);
    return true;
}

MmsSlide* MediaMessage::GetSlide(int index) {
    if (index < 0 || index >= GetSlideCount()) {
        return nullptr;
    }
    // The message keeps ownership; the pointer holds until the slide is removed, another load
    // succeeds or the message goes. Adding slides does not disturb it, as the vector moves only
    // the owning pointers.
    return slides_[static_cast<std::size_t>(index)].get();
}

}  // namespace mirel
