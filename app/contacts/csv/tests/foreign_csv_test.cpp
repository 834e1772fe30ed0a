#include <gtest/gtest.h>

#include "app/contacts/csv/contact_csv_table.h"
#include "app/contacts/csv/foreign_csv_aliases.h"
#include "app/contacts/csv/foreign_csv_values.h"
#include "app/contacts/csv/tests/contact_summary.h"
#include "outside/rowan/rowan.h"
#include "platform/base/text_convert.h"
#include "testsupport/temp_folders.h"

namespace {

TEST(ForeignCsvHeader, MatchesInTableOrder) {
    const struct {
        std::wstring header;
        ForeignCsvFieldKind kind;
        int type;
        std::wstring label;
    } cases[] = {
        {L"姓名", foreign_name, 1, L""},
        {L"名称", foreign_name, 1, L""},  // the name table comes before the position
        {L"Job title", foreign_name, 11, L""},
        {L"", foreign_email, 1, L""},  // the empty alias of the home e-mail list
        {L"Mobile Phone", foreign_phone, 2, L""},
        {L"Home Phone 2", foreign_phone, 1, L""},
        {L"home", foreign_none, -1, L""},
        {L"私人(number_custom)", foreign_phone, 0, L"私人"},
        {L"(number_custom)", foreign_phone, 0, L""},
        {L"(email_custom)", foreign_none, -1, L""},
        {L"x(email_custom)", foreign_email, 0, L"x"},
        {L"Blog", foreign_web, 2, L""},
        {L"y(web_custom)", foreign_web, 0, L"y"},
        {L"Netmetting", foreign_im, 8, L""},
        {L"Date of birth", foreign_birthday, 0, L""},
        {L"附注", foreign_note, 0, L""},
        {L"ContactGroup", foreign_groups, 0, L""},
        {L"Home Address PO Box", foreign_whole_address, 1, L""},
        {L"店(addr_custom)", foreign_whole_address, 0, L"店"},
        {L"邮编", foreign_postal_code, 1, L""},
        {L"公司详情", foreign_address_extension, 2, L""},
        {L"General city", foreign_city, 3, L""},
        {L" 姓名", foreign_none, -1, L""},  // not trimmed
    };
    for (const auto& c : cases) {
        const ForeignCsvField field = MatchForeignCsvHeader(c.header);
        EXPECT_EQ(field.kind, c.kind) << testing::PrintToString(c.header);
        EXPECT_EQ(field.type, c.type) << testing::PrintToString(c.header);
        EXPECT_EQ(field.label, c.label) << testing::PrintToString(c.header);
    }
}

TEST(ForeignCsvValues, AddressCellsAndDates) {
    auto parts = [](const std::wstring& text) {
        const PostalAddressParts p = SplitAddressCell(text);
        return p.street + L"|" + p.city + L"|" + p.region + L"|" + p.postalCode + L"|" + p.country;
    };
    EXPECT_EQ(parts(L"China"), L"||||China");
    EXPECT_EQ(parts(L"S\tC"), L"S||||C");
    EXPECT_EQ(parts(L"S\tC\tN"), L"S|C|||N");
    EXPECT_EQ(parts(L"S\tC\tR\tP\tN"), L"S|C|R|P|N");
    EXPECT_EQ(parts(L"S\tC\tR\tP\tdropped\tN"), L"S|C|R|P|N");

    EXPECT_EQ(NormaliseDateText(L"1990-5-6"), L"19900506");
    EXPECT_EQ(NormaliseDateText(L"5/6/1990"), L"0005061990");
    EXPECT_EQ(NormaliseDateText(L"1990-5"), L"19900005");     // no second separator: month 0
    EXPECT_EQ(NormaliseDateText(L"-1990/5/6"), L"00000506");  // no digits before the '/'
    EXPECT_EQ(NormaliseDateText(L"99999999999-1-1"), L"9999999990101");
    EXPECT_EQ(NormaliseDateText(L"19900506"), L"19900506");
    EXPECT_EQ(NormaliseDateText(L"x"), L"x");
}

class ForeignCsvTest : public vexa::test::TempFoldersTest {
  protected:
    // Summaries of the contacts a foreign file of these lines gives; "-" for a row with none.
    std::vector<std::string> Read(const std::wstring& header,
                                  const std::vector<std::wstring>& rows) {
        ContactCsvTable table(nullptr);
        table.ParseHeaderLine(header);
        for (const std::wstring& row : rows) {
            table.AppendDataLine(row);
        }
        std::vector<std::string> summaries;
        for (std::size_t row = 1; row < table.RowCount(); ++row) {
            const auto item = table.ReadForeignRow(row);
            summaries.push_back(item ? Summary(*item) : "-");
        }
        return summaries;
    }

    std::vector<std::string> ReadFile(const std::string& fixture) {
        ContactCsvTable table(nullptr);
        EXPECT_TRUE(table.LoadFile(vexa::text::Utf8ToWide(FixturePath(fixture))));
        EXPECT_FALSE(table.IsOwnFormat());
        std::vector<std::string> summaries;
        for (const auto& item : table.ReadContacts()) {
            summaries.push_back(Summary(*item));
        }
        return summaries;
    }
};

TEST_F(ForeignCsvTest, RowsBecomeContactsThroughTheirHeaders) {
    using Rows = std::vector<std::wstring>;
    using Out = std::vector<std::string>;
    const struct {
        std::wstring header;
        Rows rows;
        Out contacts;
    } cases[] = {
        {L"姓名,名", {L"张三,三"}, {"given=张三"}},
        {L"名称,Title", {L"Li,Boss"}, {"given=Li; org=/Boss/"}},
        {L"Name,", {L"Li,li@x.cn"}, {"given=Li; email:1::li@x.cn"}},
        {L"Mobile Phone,Home Phone 2,Fax,ISDN,home",
         {L"1,2,3,4,5"},
         {"phone:2::1; phone:1::2; phone:4::3; phone:11::4"}},
        {L"私人(number_custom)", {L"12-34 5"}, {"phone:0:私人:12345"}},
        {L"(number_custom),(email_custom)", {L"5,", L",x@y"}, {"", "-"}},
        {L"街道,城市,Home extension",
         {L"Road 1,Shenzhen,Room 5", L",,Room 5"},
         {"addr:1::Road 1,Room 5|Shenzhen|||", "addr:1::Room 5||||"}},
        {L"家庭(addr),店(addr_custom),(addr_custom)",
         {L"China,,", L",\"S\tC\tN\",", L",,x"},
         {"addr:1::||||China", "addr:0:店:S|C|||N", "-"}},
        {L"生日",
         {L"1990-5-6", L"1990/05/06", L"1990.5.6", L"19900506", L"5/6/1990", L"0/0/00"},
         {"bday=1990-05-06", "bday=1990-05-06", "bday=1990-05-06", "bday=1990-05-06",
          "bday=0005-06-19", ""}},
        {L"Netmetting,QQ", {L"net,10001"}, {"im:8:net; im:4:10001"}},
        {L"Foo,Bar,备注", {L"1,2,", L",,only a note"}, {"-", "note=only a note"}},
        {L"Groups,群组", {L"\" a \tb\t\",c"}, {"groups=a,b,c"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(c.header, c.rows), c.contacts) << testing::PrintToString(c.header);
    }
}

TEST_F(ForeignCsvTest, AMailProgramsExport) {
    EXPECT_EQ(ReadFile("outlook_export.csv"),
              (std::vector<std::string>{
                  "family=李; given=四; org=示例公司/经理/市场部; phone:4::07552345678; "
                  "phone:3::07551234567; phone:2::13800138000; email:1::li.si@example.com; "
                  "web:1::http://example.com; addr:2::高新南一道 8 号|深圳|广东|518057|中国; "
                  "bday=1985-03-07; note=常用联系人\r\n第二行",
                  "family=Wang; given=Wu; nick=先生; phone:1::01088886666; "
                  "email:1::wang@example.cn; email:3::wu@example.org; addr:1::Road 1|Beijing|||"}));
}

TEST_F(ForeignCsvTest, APhonesExport) {
    EXPECT_EQ(ReadFile("phone_export.csv"),
              (std::vector<std::string>{
                  "given=赵六; phone:2::13911112222; phone:1::01012345678; "
                  "email:1::zhao@example.com; im:4:10001; bday=1990-05-06; groups=家人",
                  "given=钱七; org=某某科技/工程师/; phone:2::+8613900001111; "
                  "phone:3::02155556666; note=喜欢\"咖啡\"; groups=同事"}));
}

TEST_F(ForeignCsvTest, UntrustedFilesNeitherCrashNorSwell) {
    auto load = [this](const std::string& content) {
        ContactCsvTable table(nullptr);
        EXPECT_TRUE(table.LoadFile(vexa::text::Utf8ToWide(folders_.WriteFile("u.csv", content))));
        std::vector<std::string> summaries;
        for (const auto& item : table.ReadContacts()) {
            summaries.push_back(Summary(*item));
        }
        return summaries;
    };
    // Thousands of cells: the first given-name column wins, the rest are read and dropped.
    std::string wide = "名";
    std::string row = "v";
    for (int k = 0; k < 20000; ++k) {
        wide += ",名";
        row += ",w";
    }
    const std::string wideFile = vexa::text::WideToGb18030(vexa::text::Utf8ToWide(wide)) + "\r\n" +
                                 row + "\r\n" + row + "\r\n";
    EXPECT_EQ(load(wideFile), (std::vector<std::string>{"given=v", "given=v"}));
    // A line without end is cut at the reader's limit; the line after it is still a row.
    ContactCsvTable cut(nullptr);
    ASSERT_TRUE(cut.LoadFile(vexa::text::Utf8ToWide(
        folders_.WriteFile("cut.csv", std::string(5u << 20, 'x') + "\r\nrow\r\n"))));
    ASSERT_EQ(cut.RowCount(), 2u);
    EXPECT_EQ(cut.Cell(0, 0).size(), CCsvFileReaderEx::kMaxRecordBytes);
    EXPECT_EQ(cut.Cell(1, 0), L"row");
    // Binary junk.
    std::string junk;
    for (int k = 0; k < 100000; ++k) {
        junk += static_cast<char>((k * 7919) & 0xFF);
    }
    load(junk);
}

}  // namespace
