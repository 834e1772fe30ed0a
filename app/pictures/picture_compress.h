// CPictureCompress: shrinks a picture that the phone refuses as its wallpaper so that it
// fits the phone's screen. Decoding is bounded; the copy is written in the format its file
// name names, or as PNG when that format cannot be written.
#pragma once

#include <QImage>
#include <string>

namespace vexa::pictures {

class CPictureCompress {
  public:
    virtual ~CPictureCompress() = default;

    // Loads a PC picture and keeps its size; false when it cannot be read.
    bool Load(const std::wstring& pcPath);
    // The screen's size, the smaller value as the width.
    void SetMaxSize(int maxWidth, int maxHeight);
    // For tests and callers that know the size without loading.
    void SetSourceSize(int width, int height);
    // The size that fits: the height at most the screen's, the width at most three screens
    // wide, the ratio kept. True when a limit applied.
    bool ComputeTargetSize();
    // Writes the picture scaled smoothly to the target size; false when nothing was written.
    bool SaveResized(const std::wstring& pcPath) const;

    int TargetWidth() const { return targetWidth_; }
    int TargetHeight() const { return targetHeight_; }

    // Where the shrunk copy of a local file goes: "_tmp" before the last "." of the path,
    // with the extension of PNG when the original format cannot be written.
    static std::wstring ResizedCopyPath(const std::wstring& localPath);

  private:
    QImage image_;
    int width_ = 0;
    int height_ = 0;
    int maxWidth_ = 0;
    int maxHeight_ = 0;
    int targetWidth_ = 0;
    int targetHeight_ = 0;
};

}  // namespace vexa::pictures
