// An app's icon from its picture file, drawn to the size of the view; nothing when the file
// cannot be read.
#pragma once

#include <QImage>

#include <string>

#include "platform/ui/wnd.h"

class CAppIconView : public CWnd {
  public:
    BOOL Create(const RECT& rect, CWnd* parent, const std::wstring& path);
    bool HasPicture() const { return !image_.isNull(); }

  protected:
    void OnPaint(QPainter& painter) override;

  private:
    QImage image_;
};
