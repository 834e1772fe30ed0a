/*
 * Scales a picture down to fit a screen and writes the result as a copy. Load or SetSourceSize
 * gives the source size and SetMaxSize the limits; ComputeTargetSize must follow both, since
 * SaveResized uses only the size stored there. Loading another picture does not renew that target
 * size.
 */
#include "app/pictures/picture_compress.h"

#include <QImageReader>
#include <QImageWriter>

namespace vexa::pictures {
namespace {

// Pictures larger than this many megabytes of decoded pixels are not read.
constexpr int kDecodeLimitMb = 256;

QString ToQString(const std::wstring& text) {
    return QString::fromStdWString(text);
}

// Qt lists its formats in lower case, so "JPG" is lowered first.
bool CanWriteFormat(const QByteArray& suffix) {
    return QImageWriter::supportedImageFormats().contains(suffix.toLower());
}

}  // namespace

bool CPictureCompress::Load(const std::wstring& pcPath) {
    QImageReader reader(ToQString(pcPath));
    // This setting is static in Qt, so it holds for every image reader in the process.
    reader.setAllocationLimit(kDecodeLimitMb);
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull()) {
        return false;
    }
    // Replaced only after a successful read: a failed load keeps the earlier picture and size.
    image_ = std::move(image);
    SetSourceSize(image_.width(), image_.height());
    return true;
}

void CPictureCompress::SetMaxSize(int maxWidth, int maxHeight) {
    maxWidth_ = maxWidth;
    maxHeight_ = maxHeight;
}

void CPictureCompress::SetSourceSize(int width, int height) {
    width_ = width;
    height_ = height;
}

bool CPictureCompress::ComputeTargetSize() {
    targetWidth_ = width_;
    targetHeight_ = height_;
    if (width_ <= 0 || height_ <= 0) {
        return false;
    }
    // With limits 1080 and 1920, 4000x3000 has ratio 0.75 and becomes 2560x1920, while 8000x1000
    // has 0.125 and becomes 3240x405.
    const double ratio = static_cast<double>(height_) / width_;
    bool limited = false;
    if (targetHeight_ > maxHeight_) {
        targetHeight_ = maxHeight_;
        targetWidth_ = static_cast<int>(maxHeight_ / ratio);
        limited = true;
    }
    // Tests the width already reduced above; cutting it lowers the height further, so the height
    // limit still holds.
    if (targetWidth_ > 3 * maxWidth_) {
        targetWidth_ = 3 * maxWidth_;
        targetHeight_ = static_cast<int>(ratio * targetWidth_);
        limited = true;
    }
    return limited;
}

bool CPictureCompress::SaveResized(const std::wstring& pcPath) const {
    if (image_.isNull() || targetWidth_ <= 0 || targetHeight_ <= 0) {
        return false;
    }
    const QImage scaled =
        image_.scaled(targetWidth_, targetHeight_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImageWriter writer(ToQString(pcPath));
    if (!CanWriteFormat(writer.format())) {
        writer.setFormat("png");
    }
    return writer.write(scaled);
}

std::wstring CPictureCompress::ResizedCopyPath(const std::wstring& localPath) {
    const std::size_t slash = localPath.find_last_of(L"/\\");
    std::size_t dot = localPath.rfind(L'.');
    // A dot in a folder name starts no extension: "/a.b/pic" becomes "/a.b/pic_tmp.png".
    if (dot != std::wstring::npos && slash != std::wstring::npos && dot < slash) {
        dot = std::wstring::npos;
    }
    const std::wstring stem = dot == std::wstring::npos ? localPath : localPath.substr(0, dot);
    std::wstring extension = dot == std::wstring::npos ? L"" : localPath.substr(dot);
    if (!CanWriteFormat(QString::fromStdWString(extension).mid(1).toLatin1())) {
        extension = L".png";
    }
    return stem + L"_tmp" + extension;
}

}  // namespace vexa::pictures
