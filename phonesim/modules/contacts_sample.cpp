// The contacts of the sample phone: names as people in China and abroad have them, a few
// numbers each, and now and then every other kind of row.
#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "phonesim/modules/contacts_section.h"

namespace vexa::phonesim {
namespace {

// Family names, some of them read differently as names (单 shan, 曾 zeng, 解 xie) than as
// words.
constexpr std::array kChineseFamilyNames = {
    "王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐",   "孙",  "马", "朱",
    "胡", "郭", "何", "高", "林", "罗", "郑", "梁", "谢", "宋", "唐",   "许",  "韩", "冯",
    "邓", "曹", "彭", "曾", "肖", "田", "董", "袁", "潘", "蒋", "蔡",   "余",  "杜", "叶",
    "程", "苏", "魏", "吕", "丁", "沈", "姚", "卢", "钟", "陆", "汪",   "范",  "金", "石",
    "廖", "贾", "夏", "方", "白", "孟", "秦", "江", "单", "解", "欧阳", "司马"};
// Pick draws by index from these lists, so adding, removing or reordering entries changes the
// contacts a given seed produces.
constexpr std::array kChineseGivenNames = {
    "伟", "芳",   "娜",   "秀英", "敏",   "静",   "丽",   "强", "磊",  "军",   "洋",   "勇",
    "艳", "杰",   "娟",   "涛",   "明",   "超",   "秀兰", "霞", "平",  "刚",   "桂英", "华",
    "玉", "萍",   "红",   "飞",   "鹏",   "宇",   "浩然", "凯", "晨",  "欣怡", "婷",   "雪",
    "琳", "子涵", "梓轩", "睿",   "博文", "思远", "长江", "乐", "重阳"};
constexpr std::array kLatinGivenNames = {
    "James",   "Mary",      "John",  "Patricia", "Robert",  "Jennifer", "Michael", "Linda",
    "William", "Elizabeth", "David", "Barbara",  "Richard", "Susan",    "Joseph",  "Jessica",
    "Thomas",  "Sarah",     "Anna",  "Lukas",    "Sophie",  "Marco",    "Giulia",  "Pierre",
    "Amélie",  "Zoë",       "Søren", "Ólafur",   "Ines",    "Mateo",    "Yuki",    "Priya"};
constexpr std::array kLatinFamilyNames = {
    "Smith",    "Johnson",  "Williams", "Brown",  "Jones",   "Garcia",  "Miller",   "Davis",
    "Martinez", "Müller",   "Schmidt",  "Dubois", "Rossi",   "O'Brien", "van Dijk", "Nakamura",
    "Larsen",   "Kowalski", "Novak",    "Silva",  "Ivanova", "Chen",    "Nguyen",   "Okafor"};
constexpr std::array kCompanies = {"Vexa",   "华为",     "腾讯",    "Acme",
                                   "Globex", "中国移动", "Initech", "北京大学"};
constexpr std::array kPositions = {"Engineer", "经理", "Designer", "销售", "Director", "教师"};
constexpr std::array kCities = {"北京",   "上海",  "广州",   "深圳",
                                "Berlin", "Paris", "London", "杭州"};
constexpr std::array kNotes = {"生日快乐", "likes tea",      "老同学", "met at the conference",
                               "周三开会", "call after 6 pm"};

// Phone number types of the phone's store; 6 (pager) is one the PC does not keep.
constexpr std::array<std::uint8_t, 6> kNumberTypes = {2, 2, 1, 3, 7, 6};
constexpr std::uint8_t kQqProtocol = 4;

// Makes one contact per call of Make. All choices draw from a single generator, so the order and
// number of draws are part of the result: one more Chance in the middle of Make changes everything
// generated after it.
class SampleMaker {
  public:
    // Group ids are copied once, here, so the section's groups must exist before the maker is
    // built; groups added later would get no members.
    SampleMaker(const ContactsSection& section, std::uint32_t seed) : random_(seed) {
        for (const auto& [id, group] : section.Groups()) {
            groupIds_.push_back(id);
        }
    }

    // The number n takes no part in the random choices. It only makes the e-mail and web addresses
    // distinct and fills the photo bytes.
    PhoneContact Make(int n) {
        PhoneContact contact;
        const bool sim = Chance(8);
        // The second draw happens only for SIM contacts. About 92 in 100 contacts get storage 0,
        // between 5 and 6 get storage 1, and 2 or 3 get storage 2.
        contact.storage = !sim ? 0 : Chance(30) ? 2 : 1;
        const bool chinese = Chance(60);
        ContactRow name;
        if (chinese) {
            // Column 3 takes the family name and column 2 the given name. The display name in
            // column 1 is left empty because AddContact works it out.
            name.Data(3) = Pick(kChineseFamilyNames);
            name.Data(2) = Pick(kChineseGivenNames);
        } else {
            name.Data(2) = Pick(kLatinGivenNames);
            name.Data(3) = Pick(kLatinFamilyNames);
            if (Chance(5)) {
                name.Data(6) = "Jr.";
            }
        }
        contact.Rows(kRowName).push_back(name);
        AddNumbers(contact, sim ? 1 : 1 + Below(3));
        // Returning here also skips the photo, the memberships and the favourite flag, which keep
        // the values a new PhoneContact starts with.
        if (sim) {
            return contact;  // a SIM card holds a name and a number
        }
        if (Chance(40)) {
            contact.Rows(kRowEmail).push_back(
                Row(Chance(50) ? 1 : 2, "contact" + std::to_string(n) + "@example.cn"));
        }
        if (Chance(10)) {
            // Gives a number of six to nine digits, from 100000 to 900099999, which still fits an
            // unsigned int.
            ContactRow im = Row(0, std::to_string(100000 + Below(900000000)));
            im.Data(5) = std::to_string(kQqProtocol);
            contact.Rows(kRowIm).push_back(im);
        }
        if (Chance(15)) {
            ContactRow address = Row(1, "");
            address.Data(4) = std::to_string(1 + Below(300)) + " Main Street";
            address.Data(7) = Pick(kCities);
            address.Data(9) = std::to_string(100000 + Below(900000));
            address.Data(10) = chinese ? "中国" : "Germany";
            contact.Rows(kRowAddress).push_back(address);
        }
        if (Chance(25)) {
            ContactRow organisation = Row(1, Pick(kCompanies));
            organisation.Data(4) = Pick(kPositions);
            contact.Rows(kRowOrganisation).push_back(organisation);
        }
        if (Chance(5)) {
            contact.Rows(kRowWeb).push_back(Row(1, "https://example.org/" + std::to_string(n)));
        }
        if (Chance(5)) {
            // The name row was copied into the contact, not moved, so its given name can still be
            // read here: 伟 gives the nickname 小伟.
            contact.Rows(kRowNickname).push_back(Row(0, chinese ? "小" + name.Data(2) : "Buddy"));
        }
        if (Chance(10)) {
            contact.Rows(kRowNote).push_back(Row(0, Pick(kNotes)));
        }
        if (Chance(20)) {
            // The text needs 11 bytes with its terminator, as in 1950-01-01. Days stop at 28 so
            // that the date exists in every month.
            char birthday[16];
            std::snprintf(birthday, sizeof birthday, "%04u-%02u-%02u", 1950 + Below(60),
                          1 + Below(12), 1 + Below(28));
            contact.Rows(kRowEvent).push_back(Row(3, birthday));
        }
        if (Chance(5)) {
            contact.hasPhoto = true;
            // Built piece by piece: g++ 12 at -O2 takes a + on a temporary string for an overflow.
            contact.photo.assign("\x89PNG\r\n\x1a\n", 8);
            // The 8 signature bytes plus 56 equal filler bytes make 64. The filler follows n, so
            // contact 65 is filled with the letter A, and values repeat after 256 contacts.
            contact.photo.append(56, static_cast<char>(n));
        }
        AddMemberships(contact);
        contact.favourite = Chance(10) ? 1 : 0;
        return contact;
    }

  private:
    // Percent is compared with a draw from 0 to 99, so 0 never succeeds and 100 always does.
    bool Chance(unsigned percent) { return random_() % 100 < percent; }
    // Gives 0 to bound - 1. The bound must not be 0, as it is the divisor; AddMemberships checks
    // for an empty group list for this reason.
    unsigned Below(unsigned bound) { return static_cast<unsigned>(random_() % bound); }
    template <typename List>
    std::string Pick(const List& list) {
        return list[Below(static_cast<unsigned>(list.size()))];
    }

    static ContactRow Row(std::uint8_t type, std::string data1) {
        ContactRow row;
        row.type = type;
        row.Data(1) = std::move(data1);
        return row;
    }

    void AddNumbers(PhoneContact& contact, unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            // The first number is always of type 2 and uses no draw for its type. Later ones pick
            // from kNumberTypes, where 2 stands twice among six entries and so comes up a third of
            // the time.
            const std::uint8_t type =
                i == 0 ? 2 : kNumberTypes[Below(static_cast<unsigned>(kNumberTypes.size()))];
            // Both forms come to 11 digits: 13 and nine more, or 010 and eight more starting with
            // 6.
            std::string number = type == 2 ? "13" + std::to_string(100000000 + Below(900000000))
                                           : "010" + std::to_string(60000000 + Below(9999999));
            contact.Rows(kRowPhone).push_back(Row(type, std::move(number)));
        }
    }

    void AddMemberships(PhoneContact& contact) {
        if (groupIds_.empty() || Chance(40)) {
            return;
        }
        const unsigned count = Chance(70) ? 1 : 2;
        for (unsigned i = 0; i < count; ++i) {
            // The same group can be drawn twice for one contact. That is harmless, as AddContact
            // passes memberships through MergeMemberships, which keeps one per group.
            contact.Rows(kRowMembership)
                .push_back(Row(
                    0, std::to_string(groupIds_[Below(static_cast<unsigned>(groupIds_.size()))])));
        }
    }

    std::mt19937 random_;
    std::vector<std::int64_t> groupIds_;
};

}  // namespace

void AddSampleContacts(ContactsSection& section, std::uint32_t seed, int count) {
    // One maker serves the whole run. Building it inside the loop would restart the generator from
    // the same seed and repeat the same draws for each contact.
    SampleMaker maker(section, seed);
    for (int n = 0; n < count; ++n) {
        section.AddContact(maker.Make(n));
    }
}

}  // namespace vexa::phonesim
