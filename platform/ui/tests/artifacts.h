// Where window tests leave the pictures they render: $VEXA_ARTIFACT_DIR when set, else the
// folder "artifacts" of the build tree.
#pragma once

#include <QDir>
#include <QImage>
#include <QString>

#include <cstdlib>

namespace vexa::ui::test {

inline QString ArtifactFolder() {
    if (const char* folder = std::getenv("VEXA_ARTIFACT_DIR"); folder && *folder) {
        return QString::fromLocal8Bit(folder);
    }
    const char* bin = std::getenv("VEXA_BIN_DIR");
    return bin ? QDir(QString::fromLocal8Bit(bin)).absoluteFilePath(QStringLiteral("../artifacts"))
               : QDir::current().absoluteFilePath(QStringLiteral("artifacts"));
}

// Saves the picture as <name>.png in the artifact folder; false when it cannot be written.
inline bool SaveArtifact(const QImage& image, const QString& name) {
    const QString folder = ArtifactFolder();
    QDir().mkpath(folder);
    return image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

}  // namespace vexa::ui::test
