// libMirel, the MMS library: builds multimedia messages out of slides, saves them in the
// binary form the phone stores and exchanges (an MMS PDU whose body is a WSP multipart with a
// SMIL presentation), and loads such messages back.
//
// A slide holds up to one picture, one text and one sound, shown together for its duration.
// Pictures and sounds are files on the local disk: saving reads them, loading writes the
// message's pictures and sounds into a private folder of its own (mode 0700, files 0600) under
// $TEMP, $TMPDIR or /tmp, which lives as long as the message object and is removed with it.
//
// Texts are wide; paths are wide and name files by their UTF-8 form. No function lets an
// exception out; every object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#define MIREL_API __attribute__((visibility("default")))

// What MMS_GetSlideFlags reports, and the kind markers of MmsSlide.
enum : std::uint8_t {
    MMS_SLIDE_PICTURE = 1,
    MMS_SLIDE_TEXT = 2,
    MMS_SLIDE_SOUND = 4,
};

// The picture of a slide as it will be saved: the bytes of the file at `path` and their media
// type. The library fills it when it loads a message or reads the picture to save it, and
// slides that show the same picture share it; drop it (reset) whenever the file at the path
// changes. A picture cached for another path is not used.
struct MmsPicture {
    std::wstring path;
    std::string contentType;
    std::string bytes;
};

// One slide. The caller reads and writes the fields directly. What the slide holds is told by
// its text and paths: an empty one is none, whatever the kind markers say (loading sets the
// markers to match).
//
// Region names are the SMIL regions the parts are shown in. An empty name stands for the
// library's standard region of the kind, "Image" for pictures and "Text" for texts: saving
// writes that name, and loading gives an empty name for it.
struct MmsSlide {
    std::int32_t duration = 5000;  // milliseconds
    std::wstring text;
    std::uint8_t textKind = 0;  // MMS_SLIDE_TEXT when a text is set
    std::string textRegion;
    std::wstring picturePath;
    std::string pictureRegion;
    std::shared_ptr<const MmsPicture> picture;
    std::wstring soundPath;
    std::uint8_t soundKind = 0;  // MMS_SLIDE_SOUND when a sound is set
};

class MediaMsg;
// Frees the message, its slides and the folder of its loaded files; null is ignored.
extern "C" MIREL_API void MMS_FreeMediaMsg(MediaMsg* message);

// One multimedia message. Made by MMS_NewMediaMsg and freed by MMS_FreeMediaMsg.
class MIREL_API MediaMsg {
  public:
    // Replaces the whole message by the one encoded in the file. On failure (no such file,
    // damaged or unsupported content) returns false and leaves the message as it was.
    virtual bool LoadFromFile(const wchar_t* path) = 0;
    // Writes the encoded message to the file, created with mode 0600 or truncated. Returns false
    // when a picture or sound file cannot be read, when a header text holds U+0000, when the
    // date or a duration is negative, or when the file cannot be written.
    virtual bool SaveToFile(const wchar_t* path) = 0;

    // The texts stay owned by the message and valid until it changes; a null argument sets the
    // empty text. Several recipients are separated by ";".
    virtual const wchar_t* GetSubject() const = 0;
    virtual void SetSubject(const wchar_t* subject) = 0;
    virtual const wchar_t* GetFrom() const = 0;
    virtual void SetFrom(const wchar_t* from) = 0;
    virtual const wchar_t* GetTo() const = 0;
    virtual void SetTo(const wchar_t* to) = 0;
    // Seconds since 1970-01-01 00:00 UTC; 0 when the message carries no date.
    virtual std::int64_t GetDate() const = 0;
    virtual void SetDate(std::int64_t seconds) = 0;

    // Takes the slide over and appends it; returns its index, or -1 for a null slide (or when
    // memory runs out, the slide then being freed).
    virtual int AddSlide(MmsSlide* slide) = 0;
    // Frees the slide at index; false when there is none.
    virtual bool RemoveSlide(int index) = 0;
    virtual int GetSlideCount() const = 0;
    // The slide at index, still owned by the message, or null.
    virtual MmsSlide* GetSlide(int index) = 0;

  protected:
    virtual ~MediaMsg() = default;
    friend void ::MMS_FreeMediaMsg(MediaMsg* message);
};

extern "C" {

// Prepares the library (the XML parser under the SMIL reader); returns 1. Call once at start.
MIREL_API int MMS_Init(void);
// Ends the library. Messages still alive stay usable.
MIREL_API void MMS_DeInit(void);

// A new empty message, or null when memory runs out.
MIREL_API MediaMsg* MMS_NewMediaMsg(void);

// A new empty slide of 5000 ms, or null when memory runs out. A slide that is never added to a
// message is freed with delete.
MIREL_API MmsSlide* MMS_NewSlide(void);
// MMS_SLIDE_PICTURE when the slide has a picture path, MMS_SLIDE_TEXT when it has a text,
// MMS_SLIDE_SOUND when it has a sound path; 0 for null.
MIREL_API int MMS_GetSlideFlags(const MmsSlide* slide);
}
