#pragma once
// In-memory mirrors of the six reference tables: items, shippers, set meals,
// warehouses and the Taobao and HaiXin mappings. There is no start-up load:
// a handler calls the loaders it needs at its own start, so a cache reflects
// its table as of the current command.
//
// Thread contract: one service lane (the thread of its database session);
// each lane has its own caches, no locks. The lanes share one CacheLoads:
// a cache that another lane has loaded since this lane last did counts as
// stale, so a command that works "as last loaded" sees what it would have
// seen with one cache for the whole server.
//
// Loaders never raise. A failed load keeps what was read before the failure.
// A load that reads exactly the rows of the last complete load keeps the
// cache as it is: it would be built again the same.
// Every loader except the two mapping loaders empties its containers first;
// the mapping maps are only ever added to, so an entry whose key was renamed
// in the table stays reachable under the old key until restart.
//
// Lookups walk their container in ascending key order and return the first
// match; a lookup by value with several candidates gives the smallest key.

#include <atomic>
#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string_view>
#include <vector>

#include "db/Ostrel_QueryFromDB.h"
#include "mox/String.h"
#include "protocol/Records.h"

namespace core {

// Name shown for warehouse id 0, which stands for "no warehouse".
inline constexpr const char* kNoRepertoryName = "无仓库类型";

// How many times each cache has been loaded by any lane of the server.
struct CacheLoads {
    std::atomic<uint64_t> count[6] = {};
};

class ReferenceCaches {
public:
    // loads: shared by every lane's caches; none: these caches are the only ones.
    explicit ReferenceCaches(CacheLoads* loads = nullptr) : loads_(loads) {}

    using TextMap = std::map<mox::String_T, mox::String_T, std::less<>>;
    using ItemMap = std::map<mox::String_T, protocol::ItemInfo, std::less<>>;
    using RepertoryMap = std::map<int32_t, protocol::RepertoryInfo>;

    // --- loaders -------------------------------------------------------
    void LoadItem(db::Ostrel_QueryFromDB& db);
    void LoadShipper(db::Ostrel_QueryFromDB& db);
    void LoadTradeInformation(db::Ostrel_QueryFromDB& db);
    void LoadRepertoryTable(db::Ostrel_QueryFromDB& db);
    void LoadTaobaoTradeMap(db::Ostrel_QueryFromDB& db);
    void LoadHaiXinTradeMap(db::Ostrel_QueryFromDB& db);

    // Commands that work from a cache "as last loaded" would, right after a
    // start, work from a cache nothing has filled yet (and store empty names
    // or list empty bodies). They call this first: it runs the loader of
    // every named cache that no command has loaded since start, or that a
    // command of another lane has loaded since this lane last did.
    enum class Cache { Item, Shipper, Trade, Repertory, Taobao, HaiXin, kCount };
    static_assert(sizeof(CacheLoads::count) / sizeof(CacheLoads::count[0]) ==
                  static_cast<std::size_t>(Cache::kCount));
    void LoadIfNeverLoaded(db::Ostrel_QueryFromDB& db, std::initializer_list<Cache> caches);
    // Before each command: loads again every cache that another lane has
    // loaded since this lane last did, so that "as last loaded" means the
    // last load of the server, as with one cache for all.
    void RefreshStale(db::Ostrel_QueryFromDB& db);

    // --- lookups (empty text, default record or 0 on a miss) -----------
    mox::String_T GetItemBodyByName(std::string_view itemName) const;
    mox::String_T GetItemNameByBody(std::string_view itemBody) const;
    mox::String_T GetShipperBodyByName(std::string_view shipper) const;
    mox::String_T GetShipperNameByBody(std::string_view shipperBody) const;
    mox::String_T GetTradeBodyByName(std::string_view tradeName) const;
    mox::String_T GetTradeNameByBody(std::string_view tradeBody) const;
    // First record of the set-meal list, in load order.
    protocol::TradeInfo GetTradeByName(std::string_view tradeName) const;
    // trade_name of every set meal with the item as item_1, item_2 or item_3,
    // in load order, each set meal once.
    std::vector<mox::String_T> GetTradesContainingItem(std::string_view itemName) const;
    // Id 0 always names kNoRepertoryName, whatever the cache holds.
    protocol::RepertoryInfo GetRepertoryById(int32_t id) const;
    int32_t GetRepertoryIdByName(std::string_view repertoryName) const;
    mox::String_T GetTaobaoItemBody(std::string_view taobaoBody) const;
    mox::String_T GetHaiXinTradeBody(std::string_view haiXinBody) const;
    mox::String_T GetHaiXinBodyByTradeBody(std::string_view tradeBody) const;

    // --- the containers, read-only for the readers of other subsystems --
    const ItemMap& items() const { return items_; }        // item_name → record
    const TextMap& shippers() const { return shippers_; }  // shipper → shipper_body
    const TextMap& tradeMap() const { return tradeMap_; }  // trade_name → trade_body
    const std::vector<mox::String_T>& itemTypes() const { return itemTypes_; }  // load order
    const std::vector<protocol::TradeInfo>& trades() const { return trades_; }  // row order
    const RepertoryMap& repertories() const { return repertories_; }            // id → record
    const TextMap& taobaoMap() const { return taobaoMap_; }  // Taobao_Body → Item_Body
    const TextMap& haiXinMap() const { return haiXinMap_; }  // HaiXinTrade_Body → Trade_Body

private:
    // The loader of one cache, by its Cache index.
    void load(std::size_t index, db::Ostrel_QueryFromDB& db);
    // After a load; changed: the rows were not those the cache was built from.
    void markLoaded(Cache cache, bool changed) {
        const auto index = static_cast<std::size_t>(cache);
        loaded_.set(index);
        // Catching up with another lane's load is not a load of its own:
        // counted, it would make that lane load again, and so on forever.
        // Nor is a load that found the rows this lane's copy (caught up at
        // the command's start) was built from: the other lanes hold the
        // same, and reading them again on every lane after every command
        // that loads its caches multiplied those reads by the lanes.
        if (loads_ && !catchingUp_ && changed)
            seen_[index] = loads_->count[index].fetch_add(1) + 1;
    }
    bool stale(std::size_t index) const {
        return !loaded_.test(index) || (loads_ && loads_->count[index].load() != seen_[index]);
    }
    db::Ostrel_QueryFromDB::RowsMemo& memo(Cache cache) {
        return memos_[static_cast<std::size_t>(cache)];
    }

    std::bitset<static_cast<std::size_t>(Cache::kCount)> loaded_;  // a load was attempted
    CacheLoads* loads_;
    uint64_t seen_[static_cast<std::size_t>(Cache::kCount)] = {};  // loads_ after our last load
    bool catchingUp_ = false;  // RefreshStale is loading what another lane loaded
    // The rows each cache was last built from completely.
    db::Ostrel_QueryFromDB::RowsMemo memos_[static_cast<std::size_t>(Cache::kCount)];
    ItemMap items_;
    TextMap shippers_;
    TextMap tradeMap_;
    std::vector<mox::String_T> itemTypes_;
    std::vector<protocol::TradeInfo> trades_;
    RepertoryMap repertories_;
    TextMap taobaoMap_;
    TextMap haiXinMap_;
};

}  // namespace core
