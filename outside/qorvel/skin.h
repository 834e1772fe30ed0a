// The skin as loaded from its description: fonts, styles and layouts (node trees), and the
// images the styles name. Immutable once loaded, except for the image cache.
//
// The description is an XML file of our own format:
//   <skin>
//     <include file="more.xml"/>                       further files, relative to this one
//     <font name="font_default" family="WenQuanYi Micro Hei" size="12" bold="0"/>
//     <style name="button" based-on="other" background="#f5f5f5" border="#c8c8c8"
//            border-width="1" radius="3" color="#333333" font="font_default"
//            align="center" padding="4,2,4,2" image="frame.png" slice="8,8,8,8"
//            icon="close.svg" icon-size="16,16" icon-align="left" icon-gap="4">
//       <hover background="..."/> <pressed .../> <disabled .../> <checked .../>
//     </style>
//     <layout name="dialog" width="400" height="200" style="frame"> nodes </layout>
//   </skin>
// Nodes are elements named by their kind (panel, text, button, checkbox, radiogroup, radio,
// progress, host, itemlist, listctrl, scrollbar, tabgroup, tab) with the attributes name,
// style, text, visible, disabled, checked, mouse="none", x, y, width, height ("auto"
// follows the text, "*" shares what a flow leaves), right, bottom, hcenter, vcenter, and
// for containers flow="h|v", spacing, padding, flow-align="start|center|end", height="children"
// (follows the shown children) and holder="1" (holds the sub-items of an item list's item).
// Kinds add their own attributes (row-height, row-style, bar-style, thumb-style, target, page).
#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QMargins>
#include <QSize>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/window_types.h"

class QSvgRenderer;

namespace qorvel {

// One look of a style: every field is optional, so that a state can override a few.
struct Look {
    std::optional<QColor> background;
    std::optional<QColor> border;
    std::optional<int> borderWidth;
    std::optional<int> radius;
    std::optional<QColor> color;
    std::optional<QString> font;
    std::optional<Qt::Alignment> align;
    std::optional<QMargins> padding;
    std::optional<QString> image;
    std::optional<QMargins> slice;
    std::optional<QString> icon;
    std::optional<QSize> iconSize;
    std::optional<QString> iconAlign;
    std::optional<int> iconGap;

    // Fields set in `over` replace those of this look.
    void MergeFrom(const Look& over);
};

enum class LookState { Normal, Checked, Hover, Pressed, Disabled };

struct Style {
    QString name;
    QString basedOn;
    Look normal;
    Look checked;
    Look hover;
    Look pressed;
    Look disabled;
};

// What a node is drawn with in a given state.
struct NodeState {
    bool checked = false;
    bool hover = false;
    bool pressed = false;
    bool disabled = false;
};

// A node of a layout as the description gives it.
struct NodeSpec {
    QString kind;
    QHash<QString, QString> attributes;
    std::vector<NodeSpec> children;
    QString file;
    qint64 line = 0;

    QString Attribute(const QString& name, const QString& fallback = QString()) const {
        return attributes.value(name, fallback);
    }
};

// A decoded picture: a bitmap or an SVG drawing.
struct Picture {
    QImage bitmap;
    std::shared_ptr<QSvgRenderer> drawing;
    bool IsNull() const { return bitmap.isNull() && !drawing; }
    QSize NaturalSize() const;
};

class Skin {
  public:
    // Reads the description and everything it includes; on failure returns null and
    // states why in `error`.
    static std::shared_ptr<Skin> Load(const QString& path, QString* error);

    const QString& Folder() const { return folder_; }
    const std::wstring& FolderWide() const { return folderWide_; }
    const NodeSpec* Layout(const QString& name) const;
    const Style* FindStyle(const QString& name) const;
    // The font of that name; null when the skin has none.
    FontObject* Font(const QString& name) const;
    // The font a look asks for, else "font_default", else the application font.
    QFont FontFor(const Look& look) const;
    // The resolved look of a style in a state (based-on chains and state overrides).
    Look Resolve(const QString& style, const NodeState& state) const;
    // A picture of the skin folder by file name; a null picture when it cannot be read.
    const Picture& Image(const QString& file) const;

    std::vector<QString> LayoutNames() const;

  private:
    friend class SkinReader;
    QString folder_;
    std::wstring folderWide_;
    std::map<QString, NodeSpec> layouts_;
    std::map<QString, Style> styles_;
    std::map<QString, std::unique_ptr<FontObject>> fonts_;
    mutable std::map<QString, Picture> images_;
};

}  // namespace qorvel
