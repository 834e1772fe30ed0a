// The alias tables are data: each row's aliases are stored as the lookup reads them, with a
// TAB before, between and after them, exactly as address-book programs write their headers
// (duplicates included). The home e-mail row holds an empty alias (two TABs in a row), which
// a column without header text matches.
#include "app/contacts/csv/contact_csv_alias_tables.h"

#include <string>

namespace {

// Row order decides when an alias stands in two rows, since the lookup takes the first: "名称" is in
// the given-name row and in the position row, and a column with that header gets code 1, not 11.
// Row number and code are unrelated here; row 0 carries code 3.
constexpr ContactCsvAlias kNameAliases[] = {
    {L"\t名称前缀\t前缀\tNamePrefix\tPrefix\t", 3},
    {L"\t姓氏\t姓\tLastName\tLast Name\t", 2},
    {L"\t中间名\tMiddleName\t", 4},
    {L"\t名字\t姓名\t名\t名称\tName\tFirstName\t", 1},
    {L"\t名称后缀\t后缀\tNameSuffix\tSuffix\t", 5},
    {L"\t姓氏拼音\tPhoneticFamilyName\t", 8},
    {L"\t名字拼音\tPhoneticGivenName\t", 6},
    {L"\t中间名拼音\tPhoneticMiddleName\t", 7},
    {L"\t昵称\t别名\t称谓\tNickname\t", 9},
    {L"\t公司\t公司名称\t单位\tCompany\t", 10},
    {L"\t职位\tJob title\t职务\t头衔\t职称\t名称\tTitle\tPosition\t", 11},
    {L"\t部门\tDepartment\t", 12},
};

// The codes are the ones ParsePhoneTypeCell lets through, apart from the custom type 0. Some
// aliases run across two string pieces, as "Mobile " and "Phone" do, so the blank at the end of a
// piece belongs to the alias and must stay.
constexpr ContactCsvAlias kPhoneAliases[] = {
    {L"\t手机\t移动电话\t主号码\t常用移动电话\t常用手机\t常用电话\tMobile "
     L"Phone\tMobile\tTelephone\t"
     L"General mobile\tCell Phone\tMobile Phone\t",
     2},
    {L"\t家庭电话\t私人手机\t住宅电话\t住宅手机\t住宅移动电话\t住宅\t家庭\t家庭分机\t住宅视频电话\t"
     L"Home\t"
     L"Home Number\tHome mobile\tHome Phone\tHome Phone 2\tHome Phone 3\tHome phone\t",
     1},
    {L"\t公司电话\t办公手机\t公司手机\t公司分机\t公司视频电话\t公司移动电话\t办公室\t商务电话\t办公"
     L"电话\t"
     L"业务电话\tBusiness Phone\tBusiness mobile\tOffice Number\tOffice Phone\tWork Phone\t"
     L"Company Main Phone\t",
     3},
    {L"\t公司传真\t业务传真\t传真\t常用传真\t商务传真\t其他传真\tFax\tFax Number\tGeneral fax\t"
     L"Business Fax\tOffice Fax\tWork Fax\t",
     4},
    {L"\t家庭传真\t住宅传真\t传真(家庭所在地)\tHome fax\tHome Fax\t", 5},
    {L"\t其他电话\t其他号码\t电话号码\t常用分机\t常用视频电话\tGeneral phone\tOtherNum\tOther "
     L"Phone\t"
     L"Others Phone\tOther number\t",
     7},
    {L"\t车载电话\t汽车电话\tCar Phone\t", 9},
    {L"\tISDN\tisdn\tISDN\t", 11},
};

// Close spellings lead to different types: "Email" is in the first row and gives code 1, "E-mail"
// is in the third and gives 3. An empty header cell is looked up as two TABs, which the first row
// holds, so it gives 1.
constexpr ContactCsvAlias kEmailAliases[] = {
    {L"\t家用电子邮件\t\t电子邮件地址\t私人邮箱\t电子邮件\t住宅电子邮件\t邮件\t电子信箱\t"
     L"电子邮件(家庭所在地)\tEmail\tGeneral e-mail\tHome e-mail\tHome Email\t",
     1},
    {L"\t公司电子邮件\t办公邮箱\tBusiness e-mail\tOffice Email\t", 2},
    {L"\t其他电子邮件\t常用电子邮件\t电子邮件 2 地址\t电子邮件 3 地址\t电子邮件 2\t电子邮件 3\t"
     L"Others Email\tE-mail\tE-mail2\tE-mail3\tE-mail Address\tE-mail 2 Address\t"
     L"E-mail 3 Address\t手机邮箱\t手机电子邮件\tMobile Email\t",
     3},
};

// The codes 1, 2, 5 and 7 are also the ones ParseWebTypeCell can return besides the custom type; 7
// is its fallback as well.
constexpr ContactCsvAlias kWebAliases[] = {
    {L"\t首页\t个人主页\t个人网页\tURL\t主页\t网址\t住宅网址\tURL(家庭所在地)\t网页\tURL\t"
     L"Home web address\tHome Page\t",
     1},
    {L"\t博客\tBlog\t", 2},
    {L"\t工作网站\t公司网址\tBusiness web address\tWork Website\t", 5},
    {L"\t其他网站\t网络电话\t常用网址\t互联网电话\t一键通\t网页 2\t网页 3\t一键通地址\t按键通话\t"
     L"常用 VOIP 地址\t住宅 VOIP 地址\t公司 VOIP 地址\tVOIP\tHome VOIP address\t"
     L"Business VOIP address\tGeneral VOIP address\tGeneral web address\tOthers Website\t"
     L"Web Page\tWeb Page2\tWeb Page3\t",
     7},
};

// The "(addr)" ending keeps these headers apart from the plain words, which other tables hold:
// "公司" alone is found among the name parts, and "家庭" alone among the phones.
constexpr ContactCsvAlias kWholeAddressAliases[] = {
    {L"\t家庭(addr)\t住宅(addr)\thome(addr)\tHome Address(addr)\tHome Address PO Box\t", 1},
    {L"\t公司(addr)\t单位(addr)\twork(addr)\tOffice Address(addr)\t", 2},
    {L"\t其他(addr)\tother(addr)\tOthers Address(addr)\tOther Address PO Box\t", 3},
};

// The row number is the part of the address and must follow the AddressPart enum; the code only
// says which address it belongs to, here 1 throughout. "城市" is found in row 1, part_city. Rows put
// in another order would still compile but send cities to another part.
constexpr ContactCsvAlias kHomePartAliases[] = {
    {L"\t街道\t街\t家庭街道\t住宅街道\t住宅所在街道\t住宅地址 街道\tHome street\tStreet\t", 1},
    {L"\t城市\t家庭城市\t住宅城市\t住宅所在城市\t住宅地址 市/县\tHome city\tCity\t", 1},
    {L"\t州/省/地区\t家庭省/市/自治区\t住宅省/市/自治区\t住宅所在省/自治区\t住宅地址 省/市/自治区\t"
     L"Home state/province\tState/province\t",
     1},
    {L"\t邮编\t邮政编码\t家庭邮政编码\t住宅邮政编码\t住宅所在地的邮政编码\t住宅地址 邮政编码\t"
     L"Home postal/ZIP code\tPostal/ZIP code\t",
     1},
    {L"\t国家\t家庭国家/地区\t住宅国家/地区\t住宅所在国家/地区\t住宅地址 国家/地区\t"
     L"Home country/region\tCountry\t",
     1},
    {L"\t地址\t详细地址\t家庭详情\t住宅详情\tHome extension\tAddExtension\tAddress\t", 1},
};

// Same row order as the home table, with code 2. One alias of the last row has full-width
// parentheses where its neighbours have ASCII ones; the lookup compares exactly, so the two forms
// are not interchangeable.
constexpr ContactCsvAlias kWorkPartAliases[] = {
    {L"\t公司街道\t公司所在街道\t商务地址 街道\tBusiness street\t", 2},
    {L"\t公司城市\t公司所在城市\t城市(工作所在地)\t商务地址 市/县\tBusiness city\t", 2},
    {L"\t公司省/市/自治区\t公司所在省/自治区\t省(工作所在地)\t商务地址 省/市/自治区\t"
     L"Business state/province\t",
     2},
    {L"\t公司邮政编码\t公司所在地的邮政编码\t邮政编码(工作所在地)\t商务地址 邮政编码\t"
     L"Business postal/ZIP code\t",
     2},
    {L"\t公司国家/地区\t公司所在国家/地区\t国家(工作所在地)\t商务地址 国家/地区\t"
     L"Business country/region\t",
     2},
    {L"\t公司详情\t地址（工作所在地）\tBusiness extension\t", 2},
};

// Same row order again, with code 3, the code that the third row of the whole-address table
// carries.
constexpr ContactCsvAlias kOtherPartAliases[] = {
    {L"\t常用街道\t其他地址 街道\tGeneral street\t", 3},
    {L"\t常用城市\t其他地址 市/县\tGeneral city\t", 3},
    {L"\t常用省/市/自治区\t其他地址 省/市/自治区\tGeneral state/province\t", 3},
    {L"\t常用邮政编码\t其他地址 邮政编码\tGeneral postal\tGeneral postal/ZIP code\t", 3},
    {L"\t常用国家/地址\t其他地址 国家/地区\tGeneral country\tGeneral country/region\t", 3},
    {L"\t常用详情\tGeneral extension\t", 3},
};

// Rows are in no code order, so a caller needs the row's code and not its number: "QQ" is row 0
// with code 4, and "AIM" is row 3 with code 0, a real protocol value.
constexpr ContactCsvAlias kImAliases[] = {
    {L"\tQQ\t", 4},          {L"\tWindows Live\t", 1}, {L"\tSkype\t", 3},
    {L"\tGoogle Talk\t", 5}, {L"\tAIM\t", 0},          {L"\t雅虎\tYahoo\t", 2},
    {L"\tICQ\t", 6},         {L"\tJabber\t", 7},       {L"\tNetmetting\t", 8},
};

// All codes are 0 and tell nothing apart; the row number names the field and must follow the
// SingleField enum.
constexpr ContactCsvAlias kSingleFieldAliases[] = {
    {L"\t生日\tBirthday\tDate of birth\t", 0},
    {L"\t备注\tNote\t注释\t说明\t备忘录\t备忘\tNotes\t附注\t", 0},
    {L"\t群组\tGroup\tContactGroup\tGroups\t", 0},
};

// Read in both directions, by tag in ReadTypeTag and by value in TypeTagOf, so tags and values
// must each stay unique.
constexpr TypeTag kTypeTags[] = {
    {L"[0]", 0},   {L"[1]", 1},   {L"[2]", 2},   {L"[3]", 3},   {L"[4]", 4},   {L"[5]", 5},
    {L"[6]", 6},   {L"[7]", 7},   {L"[8]", 8},   {L"[9]", 9},   {L"[10]", 10}, {L"[11]", 11},
    {L"[12]", 12}, {L"[13]", 13}, {L"[14]", 14}, {L"[15]", 15}, {L"[16]", 16}, {L"[17]", 17},
    {L"[18]", 18}, {L"[19]", 19}, {L"[20]", 20},
};

}  // namespace

const ContactCsvAliasTables& ContactCsvAliasTables::Get() {
    // The order must follow the Table enum, whose values index this array directly; a list put in
    // elsewhere would shift the tables after it. The spans point at constants that live as long as
    // the program, so they stay valid for callers.
    static const ContactCsvAliasTables tables{{
        kNameAliases,
        kPhoneAliases,
        kEmailAliases,
        kWebAliases,
        kWholeAddressAliases,
        kHomePartAliases,
        kWorkPartAliases,
        kOtherPartAliases,
        kImAliases,
        kSingleFieldAliases,
    }};
    return tables;
}

// The TABs put around the cell make a plain text search match whole aliases only: "Phone" becomes
// TAB, "Phone", TAB, which is not found inside "Home Phone" because a blank precedes the word
// there.
int FindCsvAliasRow(std::span<const ContactCsvAlias> table, std::wstring_view cell) {
    std::wstring probe;
    probe.reserve(cell.size() + 2);
    probe += L'\t';
    probe += cell;
    probe += L'\t';
    for (std::size_t row = 0; row < table.size(); ++row) {
        if (table[row].aliases.find(probe) != std::wstring_view::npos) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

std::span<const TypeTag> TypeTagTable() {
    return kTypeTags;
}

bool ReadTypeTag(std::wstring_view cell, int& value) {
    const std::size_t close = cell.find(L']');
    if (close == std::wstring_view::npos) {
        return false;
    }
    // Only the text through the first "]" counts, and it must equal a tag: "[0]Boat" gives 0,
    // while "[01]" and "x[1]" give nothing. Comparing whole tags also keeps "[1]" and "[10]"
    // apart.
    const std::wstring_view tag = cell.substr(0, close + 1);
    for (const TypeTag& entry : kTypeTags) {
        if (entry.tag == tag) {
            value = entry.value;
            return true;
        }
    }
    return false;
}

std::wstring_view TypeTagOf(int value) {
    for (const TypeTag& entry : kTypeTags) {
        if (entry.value == value) {
            return entry.tag;
        }
    }
    return {};
}
