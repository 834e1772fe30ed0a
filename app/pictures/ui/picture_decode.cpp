/*
 * Decodes pictures with Qt under a memory limit. Files are brought down to the working size of
 * WorkingSizeOf, while thumbnails keep the size they have.
 */
#include "app/pictures/ui/picture_decode.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include "app/pictures/ui/picture_geometry.h"
#include "outside/jotter/jotter.h"
#include "platform/ui/qt_text.h"

namespace vexa::pictures {

QImage ReadWorkingPicture(const std::wstring& path, QSize* fileSize) {
    QImageReader reader(vexa::ui::ToQString(path));
    // The limit is static in QImageReader and holds for the whole process, so each function sets
    // its own before reading.
    reader.setAllocationLimit(kPictureAllocationLimitMb);
    const QSize size = reader.size();
    if (size.isValid()) {
        const SIZE working = WorkingSizeOf(size.width(), size.height());
        if (working.cx != size.width() || working.cy != size.height()) {
            // Must be set before read(). A 4000 x 3000 file is asked for as 1024 x 768; a picture
            // already within the bound is read as it is.
            reader.setScaledSize(QSize(working.cx, working.cy));
        }
    }
    QImage image = reader.read();
    if (image.isNull()) {
        LOG_Error("[PictureDecode] the picture cannot be read: %s.%s:%d",
                  reader.errorString().toUtf8().constData(), __FILE__, __LINE__);
        // fileSize stays untouched on failure.
        return image;
    }
    // When the size was not known beforehand, the decoded image supplies it.
    const QSize own = size.isValid() ? size : image.size();
    if (fileSize) {
        *fileSize = own;
    }
    // A format that cannot scale while reading may hand back the whole picture.
    const SIZE working = WorkingSizeOf(own.width(), own.height());
    if (image.width() != working.cx || image.height() != working.cy) {
        image =
            image.scaled(working.cx, working.cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

QImage DecodeThumbnail(const unsigned char* bytes, std::size_t size) {
    if (!bytes || size == 0) {
        return QImage();
    }
    // fromRawData does not copy, so the caller's bytes must stay valid until this function
    // returns.
    QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kThumbnailAllocationLimitMb);
    return reader.read();
}

}  // namespace vexa::pictures
