// A picture file kept in memory for frame-by-frame display: the rotating spinner, message
// previews and the picture pages step through its frames on timers of their own. The whole
// file stays in memory, so frames are selected without reading the disk again.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/win_types.h"

class AnimatedImage {
  public:
    AnimatedImage() = default;
    AnimatedImage(const AnimatedImage&) = delete;
    AnimatedImage& operator=(const AnimatedImage&) = delete;

    // Forgets what was loaded: frame count 1, current frame 0, sizes 0.
    void Release();
    // Reads the whole file and decodes its first frame; FALSE (and released) when the file
    // cannot be read or holds no picture.
    BOOL LoadFile(const std::wstring& path);
    // Makes frame `index` the current one; the current index stays when that fails.
    BOOL SelectFrame(UINT index);

    bool IsLoaded() const { return !frame_.isNull(); }
    // The current frame (a null image when nothing is loaded).
    const QImage& Image() const { return frame_; }
    // 1 for nothing or a single-frame picture; the frames of a GIF.
    UINT FrameCount() const { return frameCount_; }
    UINT CurrentFrame() const { return current_; }
    UINT Width() const { return width_; }
    UINT Height() const { return height_; }
    std::uint64_t FileSize() const { return fileSize_; }

  private:
    // Reads frames from the start of the file up to `index`.
    bool DecodeFromStart(UINT index);

    QByteArray data_;
    QBuffer buffer_;
    std::unique_ptr<QImageReader> reader_;
    QImage frame_;
    bool gif_ = false;
    UINT frameCount_ = 1;
    UINT current_ = 0;
    UINT width_ = 0;
    UINT height_ = 0;
    std::uint64_t fileSize_ = 0;
};
