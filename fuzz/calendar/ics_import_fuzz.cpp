// Arbitrary bytes as an ".ics" item of the PC's calendar folder: every appointment read
// becomes a phone event whose record the phone can be sent, and the item the export writes
// for it reads back as one appointment.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/contacts/calendar/appointment_ical.h"
#include "app/contacts/calendar/outlook_calendar_mapping.h"
#include "common/calendar.h"
#include "common/package_stream.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto appointments = IcalToAppointments(text, "fuzz-item");
    if (!appointments) {
        return 0;
    }
    for (const OutlookAppointment& appointment : *appointments) {
        Check(appointment.EntryID == "fuzz-item");
        const std::unique_ptr<vexa::Calendar> event = EventFromAppointment(appointment);
        Check(event != nullptr);
        CPackageStream record;
        Check(event->Serialize(&record) == record.GetLength());

        OutlookAppointment exported = AppointmentFromEvent(*event);
        exported.EntryID = "fuzz-export";
        const auto reread = IcalToAppointments(AppointmentToIcal(exported), "fuzz-export");
        Check(reread && reread->size() == 1);
    }
    return 0;
}
