// The calendar exchange with the PC's calendar: every event of the calendar model copied as
// a new appointment into the calendar folder of the PIM store (one iCalendar file each), or
// every appointment of that folder added to the phone as a new event through the model.
// Neither direction looks for events that are already on the other side.
//
// The folder is the setting [sync] PimCalendarPath, else "pim/calendar" under the user's
// data folder. What goes wrong is written to the log; observers hear the progress.
#pragma once

#include <mutex>
#include <string>
#include <vector>

// Progress codes of ICalendarOutlookObserver::OnOutlookProgress.
enum CalendarOutlookProgressCode : int {
    CALENDAR_OUTLOOK_COPIED = 0,   // one more event copied (done already counted)
    CALENDAR_OUTLOOK_STOPPED = 1,  // stopped on request
    CALENDAR_OUTLOOK_ENDED = 2,    // finished or failed
};

class ICalendarOutlookObserver {
  public:
    virtual ~ICalendarOutlookObserver() = default;
    // Called on the exchange's thread with the observer lock held.
    virtual void OnOutlookProgress(int code) = 0;
};

class CalendarOutlookProgress {
  public:
    void AddObserver(ICalendarOutlookObserver* observer);
    void RemoveObserver(ICalendarOutlookObserver* observer);
    void Notify(int code);

    void SetTotal(int total);  // done goes back to 0
    void AddDone();
    int GetTotal() const;
    int GetDone() const;

    // Any thread: a running exchange stops after its current event.
    void RequestCancel();
    void ResetCancel();
    bool IsCancelRequested() const;

  private:
    std::mutex observerLock_;
    std::vector<ICalendarOutlookObserver*> observers_;
    mutable std::mutex countLock_;
    int total_ = 0;
    int done_ = 0;
    mutable std::mutex cancelLock_;
    bool cancel_ = false;
};

// The process's progress state; it lives as long as the process.
extern CalendarOutlookProgress* const g_pCalendarOutlookProgress;

// The calendar folder the exchange works on.
std::string OutlookCalendarFolder();

void ExportCalendarToOutlook(CalendarOutlookProgress* progress);
void ImportCalendarFromOutlook(CalendarOutlookProgress* progress);
// The same on a folder of the caller's choice.
void ExportCalendarToOutlook(CalendarOutlookProgress* progress, const std::string& folder);
void ImportCalendarFromOutlook(CalendarOutlookProgress* progress, const std::string& folder);
