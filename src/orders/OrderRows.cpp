#include "orders/OrderRows.h"

#include "mox/Time.h"

namespace orders {

protocol::WaitForSendInfo ReadWaitForSendInfo(const db::DbRow& row,
                                              const core::ReferenceCaches& refs, RowView view) {
    protocol::WaitForSendInfo info;
    row.get("SendNumber", info.send_number);
    row.get("Type", info.type);
    info.type_body = refs.GetTradeBodyByName(info.type);
    row.get("RealName", info.real_name);
    row.get("Phone", info.phone);
    row.get("Address", info.address);
    row.get("shipper", info.shipper);
    info.shipper_body = refs.GetShipperBodyByName(info.shipper);
    row.get("OrderId", info.order_id);
    row.get("State", info.state);
    row.get("ExpressCompany", info.express_company);
    row.get("ExpressNum", info.express_num);
    if (view == RowView::Waiting)
        row.get("UserAccount", info.user_account);
    row.get("item_name_1", info.item_name_1);
    row.get("item_name_2", info.item_name_2);
    row.get("item_name_3", info.item_name_3);
    if (view == RowView::Shipped) {
        row.get("RepertoryID", info.repertory_id);
        info.repertory_name =
            refs.GetRepertoryById(mox::parseInt(info.repertory_id)).repertory_name;
    }
    row.get("province", info.province);
    row.get("city", info.city);
    row.get("county", info.county);
    if (view == RowView::Shipped)
        row.get("FinallyPrintTime", info.finally_print_time);
    row.get("price", info.price);
    row.get("Num", info.num);
    row.get("CreateDate", info.create_date);
    return info;
}

void AppendWaitForSendInfo(const db::DbRow& row, const core::ReferenceCaches& refs, RowView view,
                           std::vector<protocol::WaitForSendInfo>& rows) {
    if (rows.empty())
        rows.reserve(row.rowCount());
    rows.push_back(ReadWaitForSendInfo(row, refs, view));
}

}  // namespace orders
