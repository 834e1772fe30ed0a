// CExportContactHelper: the contacts page's export of the selected contacts to a CSV file in
// the program's own format or to a vCard file. It asks for the target file, loads each
// contact's full record from the phone on a worker thread behind a cancellable progress
// dialog, writes the file and reports the result in a message box.
#pragma once

#include <string>
#include <vector>

class CVexaProgressDlg;
class CWnd;
class IContactFileChooser;

namespace vexa {
class Contact;
class TContactSystem;
}  // namespace vexa

class CExportContactHelper {
  public:
    // The parent owns the file dialogs; the contact system is the current session's.
    explicit CExportContactHelper(CWnd* parent);

    // The commands. Without a connected session nothing happens.
    void ExportCsv();
    void ExportVcf();

    CWnd* m_pParent;
    vexa::TContactSystem* m_pContactSystem;
    // The selection, in order; the contacts belong to the contact system's cache.
    std::vector<vexa::Contact*> m_selected;
    // Where the target file comes from.
    IContactFileChooser* m_pChooser;

    // Run results.
    enum Status { kFailed = 0, kCancelled = 1, kDone = 2 };

  private:
    std::wstring ChooseCsvFile();
    std::wstring ChooseVcfFile();
    std::wstring ChooseFile(const wchar_t* description, const wchar_t* extension);
    // Runs the worker behind the progress dialog; false without a connected session.
    template <typename Worker>
    bool Run(Worker worker, int& counter, int& status);

    void CsvExportWorker(CVexaProgressDlg& dlg, const std::wstring& path, int& counter,
                         int& status);
    void VcfExportWorker(CVexaProgressDlg& dlg, const std::wstring& path, int& counter,
                         int& status);
};
