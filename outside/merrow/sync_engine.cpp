#include "outside/merrow/sync_engine.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unordered_set>

#include "common/contact.h"
#include "outside/brisk/brisk.h"
#include "outside/merrow/card_record.h"
#include "outside/pimstore/pim_folder_store.h"
#include "platform/base/atomic_replace.h"
#include "platform/base/text_convert.h"

namespace merrow {

namespace {

using F = TSyncPhoneBook;
constexpr const char* kLinkFileName = ".vexa-links";
constexpr std::size_t kNoCard = static_cast<std::size_t>(-1);

constexpr int kSingleFields[] = {F::full_name, F::nickname,   F::title,
                                 F::company,   F::department, F::birthday};
constexpr int kNumberFields[] = {F::mobile, F::home_phone, F::work_phone, F::work_fax, F::home_fax};
constexpr int kValueFields[] = {F::email_other, F::email_home, F::email_work, F::web_homepage,
                                F::web_work};
constexpr int kAddressGroups[2][5] = {
    {F::home_street, F::home_city, F::home_state, F::home_country, F::home_postal_code},
    {F::work_street, F::work_city, F::work_state, F::work_country, F::work_postal_code}};

struct Card {
    std::string uid;
    TSyncPhoneBook record;
    bool claimed = false;
};

using Links = std::unordered_map<std::uint64_t, std::string>;

// One line per link: the phone contact's id, a tab, the card's id (which may hold spaces).
Links LoadLinks(const vexa::pim::PimFolderStore& store) {
    Links links;
    std::ifstream in(store.Folder() + "/" + kLinkFileName);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0 || tab + 1 == line.size()) {
            continue;
        }
        try {
            links[std::stoull(line.substr(0, tab))] = line.substr(tab + 1);
        } catch (const std::exception&) {
            // a damaged line is skipped
        }
    }
    return links;
}

bool SaveLinks(const vexa::pim::PimFolderStore& store, const Links& links) {
    std::ostringstream out;
    for (const auto& [id, uid] : links) {
        out << id << '\t' << uid << '\n';
    }
    return vexa::platform::AtomicReplaceFileBytes(store.Folder() + "/" + kLinkFileName, out.str());
}

std::vector<Card> LoadCards(const vexa::pim::PimFolderStore& store) {
    std::vector<Card> cards;
    for (const vexa::pim::PimItemFile& file : store.List()) {
        VCardList list;
        list.Load(vexa::text::Utf8ToWide(file.path).c_str());
        if (list.GetCount() == 0) {
            continue;  // not a card we can read: left alone
        }
        Card card;
        card.uid = file.id;
        CardToRecord(*list.GetAt(0), card.record);
        cards.push_back(std::move(card));
    }
    return cards;
}

bool WriteCard(const vexa::pim::PimFolderStore& store, const std::string& uid,
               const TSyncPhoneBook& record) {
    const auto path = store.PathOf(uid);
    VCardList list;
    VCardContact* card = list.AppendNew();
    if (!path || card == nullptr || !store.EnsureFolder()) {
        return false;
    }
    RecordToCard(record, *card);
    return list.Save(vexa::text::Utf8ToWide(*path).c_str());
}

// Finds the card of a phone record: by link, then by full name and a shared number.
class CardIndex {
  public:
    CardIndex(std::vector<Card>& cards, const Links& links) : cards_(cards), links_(links) {
        for (std::size_t i = 0; i < cards_.size(); ++i) {
            Add(i);
        }
    }

    void Add(std::size_t index) {
        byUid_[cards_[index].uid] = index;
        byName_[cards_[index].record.Text(F::full_name)].push_back(index);
    }

    void Unclaim() {
        for (Card& card : cards_) {
            card.claimed = false;
        }
    }

    std::size_t Find(const TSyncPhoneBook& phone) const {
        if (phone.contact != nullptr) {
            if (auto link = links_.find(phone.contact->GetId()); link != links_.end()) {
                if (auto uid = byUid_.find(link->second);
                    uid != byUid_.end() && !cards_[uid->second].claimed) {
                    return uid->second;
                }
            }
        }
        auto named = byName_.find(phone.Text(F::full_name));
        if (named == byName_.end()) {
            return kNoCard;
        }
        const std::vector<std::wstring> phoneKeys = RecordNumberKeys(phone);
        for (std::size_t index : named->second) {
            if (cards_[index].claimed) {
                continue;
            }
            const std::vector<std::wstring> cardKeys = RecordNumberKeys(cards_[index].record);
            if (phoneKeys.empty() && cardKeys.empty()) {
                return index;
            }
            for (const std::wstring& key : cardKeys) {
                if (std::find(phoneKeys.begin(), phoneKeys.end(), key) != phoneKeys.end()) {
                    return index;
                }
            }
        }
        return kNoCard;
    }

  private:
    std::vector<Card>& cards_;
    const Links& links_;
    std::unordered_map<std::string, std::size_t> byUid_;
    std::unordered_map<std::wstring, std::vector<std::size_t>> byName_;
};

bool HoldsNumber(const std::vector<std::wstring>& keys, const std::wstring& number) {
    return std::find(keys.begin(), keys.end(), NumberKey(number)) != keys.end();
}

bool HoldsNote(const std::wstring& notes, const std::wstring& note) {
    const auto pieces = SplitField(notes, L"\r\n");
    return std::find(pieces.begin(), pieces.end(), note) != pieces.end();
}

bool AddressEmpty(const TSyncPhoneBook& record, const int* group) {
    return std::all_of(group, group + 5, [&](int f) { return record.Text(f).empty(); });
}

bool AddressEqual(const TSyncPhoneBook& a, const TSyncPhoneBook& b, const int* group) {
    return std::all_of(group, group + 5, [&](int f) { return a.Text(f) == b.Text(f); });
}

// What the card can give the phone contact: the card's record with what the phone already
// holds (or must keep, by the base) left empty. Null when nothing is left.
std::unique_ptr<TSyncPhoneBook> UpdateForPhone(const TSyncPhoneBook& card,
                                               const TSyncPhoneBook& phone, bool pcWins) {
    auto update = std::make_unique<TSyncPhoneBook>(card);
    update->contact = phone.contact;
    bool any = false;
    auto keepIf = [&](int field, bool keep) {
        if (!keep) {
            update->Text(field).clear();
        } else if (!update->Text(field).empty()) {
            any = true;
        }
    };
    for (int field : kSingleFields) {
        const std::wstring& own = phone.Text(field);
        keepIf(field, own.empty() || (pcWins && own != card.Text(field)));
    }
    const std::vector<std::wstring> phoneKeys = RecordNumberKeys(phone);
    for (int field : kNumberFields) {
        keepIf(field, !HoldsNumber(phoneKeys, card.Text(field)));
    }
    std::wstring others;
    for (const std::wstring& number : SplitField(card.Text(F::other_phones), L",")) {
        if (!HoldsNumber(phoneKeys, number)) {
            others += (others.empty() ? L"" : L",") + number;
        }
    }
    update->Text(F::other_phones) = others;
    keepIf(F::other_phones, true);
    for (int field : kValueFields) {
        keepIf(field, card.Text(field) != phone.Text(field));
    }
    for (const int* group : kAddressGroups) {
        const bool keep =
            !AddressEqual(card, phone, group) && (AddressEmpty(phone, group) || pcWins);
        for (int p = 0; p < 5; ++p) {
            keepIf(group[p], keep);
        }
    }
    std::wstring notes;
    for (const std::wstring& note : SplitField(card.Text(F::notes), L"\r\n")) {
        if (!HoldsNote(phone.Text(F::notes), note)) {
            notes += note + L"\r\n";
        }
    }
    update->Text(F::notes) = notes;
    keepIf(F::notes, true);
    return any ? std::move(update) : nullptr;
}

// The card's record after taking the phone's values.
TSyncPhoneBook MergeIntoCard(const TSyncPhoneBook& card, const TSyncPhoneBook& phone,
                             bool phoneWins) {
    TSyncPhoneBook merged = card;
    merged.contact = nullptr;
    auto take = [&](int field) {
        const std::wstring& value = phone.Text(field);
        if (!value.empty() && (merged.Text(field).empty() || phoneWins)) {
            merged.Text(field) = value;
        }
    };
    for (int field : kSingleFields) {
        take(field);
    }
    for (int field : kValueFields) {
        take(field);
    }
    std::vector<std::wstring> keys = RecordNumberKeys(merged);
    auto addNumber = [&](int field, const std::wstring& number) {
        if (number.empty() || HoldsNumber(keys, number)) {
            return;
        }
        std::wstring& target =
            merged.Text(field).empty() ? merged.Text(field) : merged.Text(F::other_phones);
        target += (target.empty() ? L"" : L",") + number;
        keys.push_back(NumberKey(number));
    };
    for (int field : kNumberFields) {
        addNumber(field, phone.Text(field));
    }
    for (const std::wstring& number : SplitField(phone.Text(F::other_phones), L",")) {
        addNumber(F::other_phones, number);
    }
    for (const int* group : kAddressGroups) {
        if (!AddressEmpty(phone, group) && (AddressEmpty(merged, group) || phoneWins)) {
            for (int p = 0; p < 5; ++p) {
                merged.Text(group[p]) = phone.Text(group[p]);
            }
        }
    }
    for (const std::wstring& note : SplitField(phone.Text(F::notes), L"\r\n")) {
        if (!HoldsNote(merged.Text(F::notes), note)) {
            merged.Text(F::notes) += note + L"\r\n";
        }
    }
    return merged;
}

bool SameTexts(const TSyncPhoneBook& a, const TSyncPhoneBook& b) {
    return std::equal(std::begin(a.texts), std::end(a.texts), std::begin(b.texts));
}

class Run {
  public:
    Run(const std::string& folder, const SyncParameters& parameters, const SyncCallbacks& callbacks)
        : store_(folder, "vcf"), parameters_(parameters), callbacks_(callbacks) {}

    bool Execute(const std::vector<std::unique_ptr<TSyncPhoneBook>>& phoneMemory,
                 const std::vector<std::unique_ptr<TSyncPhoneBook>>& toPc) {
        if (!store_.EnsureFolder()) {
            total_ = 0;
            Report(1);  // a done count beyond the total: the run failed
            return false;
        }
        links_ = LoadLinks(store_);
        cards_ = LoadCards(store_);
        cards_.reserve(cards_.size() + toPc.size());
        const int mode = parameters_.mode;
        total_ = 0;
        if (mode != 1) {
            total_ += static_cast<int>(cards_.size());
        }
        if (mode != 0) {
            total_ += static_cast<int>(toPc.size());
        }
        CardIndex index(cards_, links_);
        bool going = true;
        if (mode != 1) {
            going = PcToPhone(index, phoneMemory);
            index.Unclaim();
        }
        if (going && mode != 0) {
            going = PhoneToPc(index, toPc);
        }
        if (linksChanged_ && !SaveLinks(store_, links_)) {
            failed_ = true;
        }
        if (going) {
            Report(failed_ ? total_ + 1 : total_);
        }
        return going;
    }

  private:
    bool PcToPhone(CardIndex& index, const std::vector<std::unique_ptr<TSyncPhoneBook>>& phone) {
        std::vector<const TSyncPhoneBook*> pairs(cards_.size(), nullptr);
        for (const auto& record : phone) {
            const std::size_t found = index.Find(*record);
            if (found != kNoCard) {
                cards_[found].claimed = true;
                pairs[found] = record.get();
            }
        }
        const bool pcWins = parameters_.mode == 0 || parameters_.base == 1;
        const std::size_t count = cards_.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (pairs[i] != nullptr) {
                Link(*pairs[i], cards_[i].uid);
                if (auto update = UpdateForPhone(cards_[i].record, *pairs[i], pcWins)) {
                    failed_ =
                        (callbacks_.update ? callbacks_.update(update.get()) : 0) == 0 || failed_;
                }
            } else {
                TSyncPhoneBook created = cards_[i].record;
                created.contact = nullptr;
                const int done = callbacks_.create ? callbacks_.create(&created) : 0;
                failed_ = failed_ || done == 0;
                if (done != 0 && created.contact != nullptr) {
                    Link(created, cards_[i].uid);
                    cards_[i].claimed = true;
                }
            }
            if (!Step()) {
                return false;
            }
        }
        return true;
    }

    bool PhoneToPc(CardIndex& index, const std::vector<std::unique_ptr<TSyncPhoneBook>>& phone) {
        const bool phoneWins = parameters_.mode == 1 || parameters_.base == 0;
        for (const auto& record : phone) {
            std::size_t found = index.Find(*record);
            if (found == kNoCard) {
                Card card;
                card.uid = store_.NewId();
                cards_.push_back(std::move(card));
                found = cards_.size() - 1;
                index.Add(found);
                Write(found, MergeIntoCard(TSyncPhoneBook{}, *record, true));
            } else {
                TSyncPhoneBook merged = MergeIntoCard(cards_[found].record, *record, phoneWins);
                if (!SameTexts(merged, cards_[found].record)) {
                    Write(found, merged);
                }
            }
            cards_[found].claimed = true;
            Link(*record, cards_[found].uid);
            if (!Step()) {
                return false;
            }
        }
        return true;
    }

    void Write(std::size_t index, const TSyncPhoneBook& record) {
        if (WriteCard(store_, cards_[index].uid, record)) {
            cards_[index].record = record;
        } else {
            failed_ = true;
        }
    }

    void Link(const TSyncPhoneBook& phone, const std::string& uid) {
        if (phone.contact != nullptr) {
            std::string& linked = links_[phone.contact->GetId()];
            linksChanged_ = linksChanged_ || linked != uid;
            linked = uid;
        }
    }

    // Counts one contact; the last one is reported by the final report.
    bool Step() {
        ++done_;
        return done_ >= total_ || Report(done_);
    }

    bool Report(int done) { return !callbacks_.count || callbacks_.count(total_, done) == 0; }

    vexa::pim::PimFolderStore store_;
    SyncParameters parameters_;
    const SyncCallbacks& callbacks_;
    Links links_;
    std::vector<Card> cards_;
    int total_ = 0;
    int done_ = 0;
    bool failed_ = false;
    bool linksChanged_ = false;
};

}  // namespace

bool RunSync(const std::string& folder, const SyncParameters& parameters,
             const std::vector<std::unique_ptr<TSyncPhoneBook>>& phoneMemory,
             const std::vector<std::unique_ptr<TSyncPhoneBook>>& toPc,
             const SyncCallbacks& callbacks) {
    return Run(folder, parameters, callbacks).Execute(phoneMemory, toPc);
}

}  // namespace merrow
