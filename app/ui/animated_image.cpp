/*
 * Keeps a picture file in memory and decodes its frames in sequence through a QImageReader over a
 * QBuffer. LoadFile fills the buffer and decodes the first frame; SelectFrame then either reads on
 * with the same reader or rebuilds it from the start. The reader's position has to match current_,
 * so a failed step discards the reader.
 */
#include "app/ui/animated_image.h"

#include <QFile>

#include "platform/ui/qt_text.h"

void AnimatedImage::Release() {
    // The reader holds a pointer to buffer_, so it goes before the buffer is closed and emptied.
    reader_.reset();
    if (buffer_.isOpen()) {
        buffer_.close();
    }
    buffer_.setData(QByteArray());
    data_.clear();
    frame_ = QImage();
    gif_ = false;
    frameCount_ = 1;
    current_ = 0;
    width_ = 0;
    height_ = 0;
    fileSize_ = 0;
}

BOOL AnimatedImage::LoadFile(const std::wstring& path) {
    Release();
    QFile file(vexa::ui::ToQString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return FALSE;
    }
    data_ = file.readAll();
    file.close();
    fileSize_ = static_cast<std::uint64_t>(data_.size());
    buffer_.setData(data_);
    if (!DecodeFromStart(0)) {
        Release();
        return FALSE;
    }
    width_ = static_cast<UINT>(frame_.width());
    height_ = static_cast<UINT>(frame_.height());
    gif_ = reader_->format() == "gif";
    if (gif_) {
        const int count = reader_->imageCount();
        // A count of 0 means the reader could not tell, and the picture then counts as one frame.
        frameCount_ = count > 0 ? static_cast<UINT>(count) : 1;
    }
    current_ = 0;
    return TRUE;
}

bool AnimatedImage::DecodeFromStart(UINT index) {
    if (buffer_.isOpen()) {
        buffer_.close();
    }
    if (!buffer_.open(QIODevice::ReadOnly)) {
        return false;
    }
    reader_ = std::make_unique<QImageReader>(&buffer_);
    QImage image;
    // Reads index + 1 frames, as the reader begins before frame 0: index 2 takes three reads.
    // frame_ changes only if they all succeed.
    for (UINT i = 0; i <= index; ++i) {
        if (!reader_->read(&image)) {
            return false;
        }
    }
    frame_ = image;
    return true;
}

BOOL AnimatedImage::SelectFrame(UINT index) {
    if (!IsLoaded() || index >= frameCount_) {
        return FALSE;
    }
    if (index == current_) {
        return TRUE;
    }
    // Stepping forward reads on from the current frame; going back starts over.
    const QImage kept = frame_;
    bool ok = true;
    if (index > current_ && reader_) {
        QImage image;
        // Going from frame 2 to frame 5 takes three reads, and only the last image is kept.
        for (UINT i = current_; i < index && ok; ++i) {
            ok = reader_->read(&image);
        }
        if (ok) {
            frame_ = image;
        }
    } else {
        ok = DecodeFromStart(index);
    }
    if (!ok) {
        // The reader is no longer where the current frame is: start over next time.
        frame_ = kept;
        reader_.reset();
        return FALSE;
    }
    current_ = index;
    return TRUE;
}
