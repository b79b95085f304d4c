#include "core/ReferenceCaches.h"

#include <iterator>

#include "db/Ostrel_QueryFromDB.h"

namespace core {

namespace {

// Loaders run the read pattern with their own throw-away error text: a failed
// load is logged and whistled by ReadRows, and the command carries on with
// what was read.
// A cache is built from nothing but its table's rows, so the same rows as at
// the last complete load would build it again as it is: then it is kept.
// Returns whether the cache may have changed: false when the rows were those
// it was built from.
bool LoadRows(db::Ostrel_QueryFromDB& db, db::Ostrel_QueryFromDB::RowsMemo& memo,
              const char* tagFormat, const char* sql, const std::function<void()>& clear,
              const std::function<void(const db::DbRow&)>& onRow) {
    mox::String_T ignored;
    bool changed = false;
    db.ReadRowsIfChanged(
        ignored, tagFormat, sql, memo,
        [&] {
            changed = true;
            if (clear)
                clear();
        },
        onRow, db::Ostrel_QueryFromDB::OnInvalid::CarryOn);
    return changed;
}

// Fills a mapping map from its two columns; existing entries stay, so the
// same rows again would change nothing.
bool LoadMapping(db::Ostrel_QueryFromDB& db, db::Ostrel_QueryFromDB::RowsMemo& memo,
                 const char* tagFormat, const char* sql, const char* keyColumn,
                 const char* valueColumn, ReferenceCaches::TextMap& map) {
    return LoadRows(db, memo, tagFormat, sql, {}, [&](const db::DbRow& row) {
        mox::String_T key, value;
        if (row.get(keyColumn, key) && row.get(valueColumn, value))
            map[key] = value;
    });
}

// The maps compare with std::less<>, so find takes the string_view without building a String_T
// first. A miss and a stored empty text look the same to the caller.
template <class Map>
mox::String_T FindByKey(const Map& map, std::string_view key) {
    auto it = map.find(key);
    return it == map.end() ? mox::String_T() : it->second;
}

// A linear walk, as the map is ordered by key and not by value. With a=x and b=x, looking up x
// gives a.
mox::String_T FindKeyByValue(const ReferenceCaches::TextMap& map, std::string_view value) {
    for (const auto& [key, v] : map)
        if (v == value)
            return key;
    return {};
}

}  // namespace

void ReferenceCaches::LoadItem(db::Ostrel_QueryFromDB& db) {
    // Sent exactly as it always was, blanks included.
    const bool changed = LoadRows(
        db, memo(Cache::Item), "\t [LoadItem] %s",
        "SELECT * FROM user_malls_itemlist_tab  order by item_type desc   ",
        [&] {
            items_.clear();
            itemTypes_.clear();
        },
        [&](const db::DbRow& row) {
            protocol::ItemInfo item;
            bool hasName = row.get("item_name", item.item_name);
            bool hasBody = row.get("item_body", item.item_body);
            row.get("item_type", item.item_type);
            row.get("shipper", item.shipper);
            int price = 0;
            if (row.getInt("price", price))
                item.price = price;
            row.get("sku", item.sku);
            if (!hasName || !hasBody)
                return;
            itemTypes_.push_back(item.item_type);
            items_[item.item_name] = std::move(item);
        });
    markLoaded(Cache::Item, changed);
}

void ReferenceCaches::LoadShipper(db::Ostrel_QueryFromDB& db) {
    const bool changed = LoadRows(
        db, memo(Cache::Shipper), "\t [LoadShipper] %s", "SELECT * FROM backend_Fennick_Shipper",
        [&] { shippers_.clear(); },
        [&](const db::DbRow& row) {
            mox::String_T shipper, body;
            if (row.get("shipper", shipper) && row.get("shipper_body", body))
                shippers_[shipper] = body;
        });
    markLoaded(Cache::Shipper, changed);
}

void ReferenceCaches::LoadTradeInformation(db::Ostrel_QueryFromDB& db) {
    const bool changed = LoadRows(
        db, memo(Cache::Trade), "\t [LoadTradeInformation] %s",
        "SELECT * FROM user_malls_tradelist_tab",
        [&] {
            tradeMap_.clear();
            trades_.clear();
        },
        [&](const db::DbRow& row) {
            protocol::TradeInfo trade;
            bool hasName = row.get("trade_name", trade.trade_name);
            bool hasBody = row.get("trade_body", trade.trade_body);
            row.get("trade_type", trade.trade_type);
            int valid = 0;
            if (row.getInt("Valid", valid))
                trade.valid = valid;
            row.get("item_1", trade.item_1);
            row.get("item_2", trade.item_2);
            row.get("item_3", trade.item_3);
            row.get("price", trade.price);
            row.get("item_1_num", trade.item_1_num);
            row.get("item_2_num", trade.item_2_num);
            row.get("item_3_num", trade.item_3_num);
            row.get("sku", trade.sku);
            if (hasName && hasBody)
                tradeMap_[trade.trade_name] = trade.trade_body;
            // Listed even without name or body: readers walk the list.
            trades_.push_back(std::move(trade));
        });
    markLoaded(Cache::Trade, changed);
}

void ReferenceCaches::LoadRepertoryTable(db::Ostrel_QueryFromDB& db) {
    const bool changed = LoadRows(
        db, memo(Cache::Repertory), "\t [LoadRepertoryTable] %s",
        "SELECT * FROM backend_Fennick_Repertory", [&] { repertories_.clear(); },
        [&](const db::DbRow& row) {
            protocol::RepertoryInfo info;
            row.get("RepertoryID", info.repertory_id);
            row.get("RepertoryName", info.repertory_name);
            row.get("ExpressAddress_1", info.express_address_1);
            row.get("ExpressAddress_2", info.express_address_2);
            row.get("ExpressAddress_3", info.express_address_3);
            row.get("ExpressPhone", info.express_phone);
            row.get("ExpressAddressInfo", info.express_address_info);
            // A NULL or non-numeric id is stored under 0.
            repertories_[mox::parseInt(info.repertory_id)] = std::move(info);
        });
    markLoaded(Cache::Repertory, changed);
}

void ReferenceCaches::LoadTaobaoTradeMap(db::Ostrel_QueryFromDB& db) {
    const bool changed = LoadMapping(db, memo(Cache::Taobao), "\t [LoadTaobaoTradeMap] %s",
                                     "SELECT * FROM backend_Fennick_TaobaoMappingTab",
                                     "Taobao_Body", "Item_Body", taobaoMap_);
    markLoaded(Cache::Taobao, changed);
}

void ReferenceCaches::LoadHaiXinTradeMap(db::Ostrel_QueryFromDB& db) {
    const bool changed = LoadMapping(db, memo(Cache::HaiXin), "\t [LoadHaiXinTradeMap] %s",
                                     "SELECT * FROM backend_Fennick_HaiXinMappingTab",
                                     "HaiXinTrade_Body", "Trade_Body", haiXinMap_);
    markLoaded(Cache::HaiXin, changed);
}

void ReferenceCaches::load(std::size_t index, db::Ostrel_QueryFromDB& db) {
    switch (static_cast<Cache>(index)) {
        case Cache::Item:
            return LoadItem(db);
        case Cache::Shipper:
            return LoadShipper(db);
        case Cache::Trade:
            return LoadTradeInformation(db);
        case Cache::Repertory:
            return LoadRepertoryTable(db);
        case Cache::Taobao:
            return LoadTaobaoTradeMap(db);
        case Cache::HaiXin:
            return LoadHaiXinTradeMap(db);
        case Cache::kCount:
            break;
    }
}

void ReferenceCaches::LoadIfNeverLoaded(db::Ostrel_QueryFromDB& db,
                                        std::initializer_list<Cache> caches) {
    for (Cache cache : caches) {
        const auto index = static_cast<std::size_t>(cache);
        if (stale(index))
            load(index, db);
    }
}

void ReferenceCaches::RefreshStale(db::Ostrel_QueryFromDB& db) {
    if (!loads_)
        return;
    for (std::size_t index = 0; index < static_cast<std::size_t>(Cache::kCount); ++index) {
        const uint64_t latest = loads_->count[index].load();
        if (latest == seen_[index])
            continue;
        catchingUp_ = true;
        load(index, db);
        catchingUp_ = false;
        seen_[index] = latest;
    }
}

mox::String_T ReferenceCaches::GetItemBodyByName(std::string_view itemName) const {
    auto it = items_.find(itemName);
    return it == items_.end() ? mox::String_T() : it->second.item_body;
}

mox::String_T ReferenceCaches::GetItemNameByBody(std::string_view itemBody) const {
    // FindKeyByValue does not fit, as the body sits inside the record.
    for (const auto& [name, item] : items_)
        if (item.item_body == itemBody)
            return name;
    return {};
}

mox::String_T ReferenceCaches::GetShipperBodyByName(std::string_view shipper) const {
    return FindByKey(shippers_, shipper);
}

mox::String_T ReferenceCaches::GetShipperNameByBody(std::string_view shipperBody) const {
    return FindKeyByValue(shippers_, shipperBody);
}

mox::String_T ReferenceCaches::GetTradeBodyByName(std::string_view tradeName) const {
    return FindByKey(tradeMap_, tradeName);
}

mox::String_T ReferenceCaches::GetTradeNameByBody(std::string_view tradeBody) const {
    return FindKeyByValue(tradeMap_, tradeBody);
}

protocol::TradeInfo ReferenceCaches::GetTradeByName(std::string_view tradeName) const {
    for (const auto& trade : trades_)
        if (trade.trade_name == tradeName)
            return trade;
    return {};
}

std::vector<mox::String_T> ReferenceCaches::GetTradesContainingItem(
    std::string_view itemName) const {
    std::vector<mox::String_T> names;
    // One test over the three slots adds a set meal once even when it holds the item twice. An
    // empty itemName matches set meals with an empty slot.
    for (const auto& trade : trades_)
        if (trade.item_1 == itemName || trade.item_2 == itemName || trade.item_3 == itemName)
            names.push_back(trade.trade_name);
    return names;
}

protocol::RepertoryInfo ReferenceCaches::GetRepertoryById(int32_t id) const {
    if (id == 0) {
        protocol::RepertoryInfo none;
        none.repertory_name = kNoRepertoryName;
        return none;
    }
    auto it = repertories_.find(id);
    return it == repertories_.end() ? protocol::RepertoryInfo() : it->second;
}

int32_t ReferenceCaches::GetRepertoryIdByName(std::string_view repertoryName) const {
    // Walks by ascending id. The 0 after the loop means not found, which also turns
    // kNoRepertoryName back into 0 when no record bears that name.
    for (const auto& [id, info] : repertories_)
        if (info.repertory_name == repertoryName)
            return id;
    return 0;
}

mox::String_T ReferenceCaches::GetTaobaoItemBody(std::string_view taobaoBody) const {
    return FindByKey(taobaoMap_, taobaoBody);
}

mox::String_T ReferenceCaches::GetHaiXinTradeBody(std::string_view haiXinBody) const {
    return FindByKey(haiXinMap_, haiXinBody);
}

mox::String_T ReferenceCaches::GetHaiXinBodyByTradeBody(std::string_view tradeBody) const {
    // Several HaiXin bodies may share one trade body, and keys kept from earlier loads are
    // candidates too.
    return FindKeyByValue(haiXinMap_, tradeBody);
}

}  // namespace core
