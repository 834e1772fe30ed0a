/*
 * Turns a resource number into a picture: a fixed table gives the file name, the current style
 * gives the skin folder, and QImage decodes the file. Nothing is cached, so each load asks for the
 * folder and reads the file again.
 */
#include "app/ui/bitmap_resources.h"

#include <map>

#include "app/ui/skin_objects.h"
#include "outside/jotter/jotter.h"
#include "platform/ui/qt_text.h"

namespace {

const std::map<UINT, std::wstring>& Files() {
    // The hint pictures of the search fields.
    static const std::map<UINT, std::wstring> files = {
        {149, L"hint_quick_reply.svg"},     {159, L"hint_search_contacts.svg"},
        {257, L"hint_search_messages.svg"}, {789, L"hint_search_pictures.svg"},
        {1102, L"hint_search_themes.svg"},
    };
    return files;
}

}  // namespace

std::wstring BitmapResourceFile(UINT id) {
    const auto it = Files().find(id);
    // 257 gives hint_search_messages.svg; 258 is not in the table and gives an empty name, which
    // LoadBitmapResource treats as unknown.
    return it == Files().end() ? std::wstring() : it->second;
}

QImage LoadBitmapResource(UINT id) {
    const std::wstring file = BitmapResourceFile(id);
    IStyle* style = vexa::app::AppStyle();
    if (file.empty() || !style) {
        LOG_Error("[LoadBitmapResource] no bitmap %u.%s:%d", id, __FILE__, __LINE__);
        return QImage();
    }
    const std::wstring path = std::wstring(style->GetSkinFolder()) + L"/" + file;
    QImage image(vexa::ui::ToQString(path));
    if (image.isNull()) {
        LOG_Error("[LoadBitmapResource] the bitmap %u cannot be read.%s:%d", id, __FILE__,
                  __LINE__);
    }
    return image;
}
