// CMsgImportAndExport: the messages page's import and export commands. The import reads an
// SMS CSV file or a ".Mms" file into the phone on a worker behind a progress dialog; the
// export writes the selected short messages to "<name>.CSV" and the selected multimedia
// messages to "<name>.Mms". Results are shown in message boxes.
#pragma once

#include <string>
#include <vector>

#include "app/messages/files/message_export.h"
#include "app/messages/message_file_chooser.h"
#include "platform/base/win_types.h"

class CWnd;

// The export's save dialog: a name whose files exist is taken only after the user agreed to
// replace them.
class CFileDialogForMsgExport {
  public:
    CFileDialogForMsgExport(IMessageFileChooser& chooser,
                            const std::vector<vexa::messages::MessageSelection>& selection);
    // The chosen path; empty when cancelled.
    std::wstring DoModal();
    // TRUE keeps the dialog open: files of the name exist and the user does not replace them.
    BOOL OnFileNameOK(const std::wstring& path);

  private:
    IMessageFileChooser& chooser_;
    const std::vector<vexa::messages::MessageSelection>& selection_;
};

class CMsgImportAndExport {
  public:
    explicit CMsgImportAndExport(IMessageFileChooser& chooser = PlatformMessageFileChooser());

    // True when a file of a known kind was chosen, whatever came of its import.
    bool Import(CWnd* parent);
    // The caller has checked that the selection is not empty and a session is connected.
    void ExportSmsCSVAndMms(std::vector<vexa::messages::MessageSelection> selection);

    bool ImportSmsCsv(CWnd* parent, const std::wstring& path);
    void ImportMms(const std::wstring& path);

  private:
    IMessageFileChooser& chooser_;
};
