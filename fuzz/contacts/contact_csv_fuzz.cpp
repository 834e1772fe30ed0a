// Reads arbitrary bytes as a contact CSV file and writes every contact read back into the own
// format, and reads them as a call-log file. The first byte chooses the file's first line: 0
// the bytes as they are, 1 the own header, 2 a header of many foreign column names, 3 the
// call log's header.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/contacts/csv/call_record_csv.h"
#include "app/contacts/csv/contact_csv_format.h"
#include "app/contacts/csv/contact_csv_table.h"
#include "common/call_record.h"
#include "platform/base/temp_file.h"
#include "platform/base/text_convert.h"

namespace {

const vexa::platform::ExclusiveTempFile& File() {
    static const std::optional<vexa::platform::ExclusiveTempFile> file =
        vexa::platform::CreateExclusiveTempFile("contact-csv-fuzz", ".csv");
    if (!file) {
        std::abort();
    }
    return *file;
}

std::string FirstLine(std::uint8_t choice) {
    switch (choice % 4) {
        case 1:
            return vexa::text::WideToGb18030(contact_csv::kChineseHeader) + "\r\n";
        case 2:
            return vexa::text::WideToGb18030(
                       L"姓名,名,手机,私人(number_custom),,网页,x(web_custom),QQ,Netmetting,生日,"
                       L"备注,"
                       L"群组,家庭(addr),店(addr_custom),街道,城市,邮编,国家,Home extension,"
                       L"公司详情,General city") +
                   "\r\n";
        case 3:
            return vexa::text::WideToGb18030(CallRecordCsv::kHeaderLine) + "\r\n";
        default:
            return {};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string bytes =
        FirstLine(data[0]) + std::string(reinterpret_cast<const char*>(data + 1), size - 1);
    const int fd = File().fd.get();
    if (ftruncate(fd, 0) != 0 ||
        pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        std::abort();
    }
    ContactCsvTable table(nullptr);
    const auto content = table.ReadFile(vexa::text::Utf8ToWide(File().path));
    if (!content) {
        std::abort();
    }
    ContactCsvTable out(nullptr);
    out.WriteHeader();
    std::size_t row = 1;
    for (const auto& item : content->items) {
        row = out.AppendContact(row, item->contact.get());
    }
    // Every written row comes back unchanged through the codec.
    for (std::size_t k = 0; k < out.RowCount(); ++k) {
        std::vector<std::wstring> cells;
        for (std::size_t column = 0; column < out.CellCount(k); ++column) {
            cells.push_back(out.Cell(k, column));
        }
        const std::vector<std::wstring> back =
            CsvTable::ParseLine(CsvTable::FormatLine(cells, cells.size()));
        if (back != cells) {
            std::abort();
        }
    }

    CallRecordCsv calls;
    calls.LoadFromFile(vexa::text::Utf8ToWide(File().path));
    for (std::size_t k = 0; k < calls.RecordCount(); ++k) {
        vexa::CallRecord record;
        calls.FillRecord(k, record);
    }
    return 0;
}
