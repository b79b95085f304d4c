-- Korvane Server tables for SQLite. Date-times are TEXT "YYYY-MM-DD HH:MM:SS" in local time.
-- Applied by korvane-dbtool init; safe to apply again (existing tables are kept).

-- Login accounts of the back-office client. PasswordHash holds the salted hash the login checks;
-- Password is the clear password of an older database, replaced by its hash at the next login.
CREATE TABLE IF NOT EXISTS backend_MemberManagement_ToolUser (
    Userid       INTEGER PRIMARY KEY,
    Account      TEXT NOT NULL UNIQUE,
    Password     TEXT,
    Authority    INTEGER,
    Repertory    INTEGER,
    PasswordHash TEXT
);

-- Items: item_name is the key stored in orders and stock rows; item_type "real" items have stock.
CREATE TABLE IF NOT EXISTS user_malls_itemlist_tab (
    item_name    TEXT PRIMARY KEY,
    item_body    TEXT,
    item_type    TEXT,
    shipper      TEXT,
    shipper_body TEXT,
    price        INTEGER,
    sku          TEXT
);
CREATE INDEX IF NOT EXISTS ix_user_malls_itemlist_tab_item_body ON user_malls_itemlist_tab (item_body);

-- Shippers (channels).
CREATE TABLE IF NOT EXISTS backend_Fennick_Shipper (
    shipper      TEXT PRIMARY KEY,
    shipper_body TEXT,
    Able         INTEGER
);

-- Set meals: up to three items with their counts.
CREATE TABLE IF NOT EXISTS user_malls_tradelist_tab (
    trade_name TEXT PRIMARY KEY,
    trade_body TEXT,
    trade_type TEXT,
    Valid      INTEGER,
    item_1     TEXT,
    item_2     TEXT,
    item_3     TEXT,
    price      TEXT,
    item_1_num TEXT,
    item_2_num TEXT,
    item_3_num TEXT,
    sku        TEXT
);
CREATE INDEX IF NOT EXISTS ix_user_malls_tradelist_tab_trade_body ON user_malls_tradelist_tab (trade_body);

-- Warehouses; ids 1, 2 and 3 have snapshot columns.
CREATE TABLE IF NOT EXISTS backend_Fennick_Repertory (
    RepertoryID        INTEGER PRIMARY KEY,
    RepertoryName      TEXT,
    ExpressAddress_1   TEXT,
    ExpressAddress_2   TEXT,
    ExpressAddress_3   TEXT,
    ExpressPhone       TEXT,
    ExpressAddressInfo TEXT
);

-- Taobao variant text to item body.
CREATE TABLE IF NOT EXISTS backend_Fennick_TaobaoMappingTab (
    Taobao_Body TEXT,
    Item_Body   TEXT,
    Valid       INTEGER
);
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_TaobaoMappingTab_Taobao_Body ON backend_Fennick_TaobaoMappingTab (Taobao_Body);

-- HaiXin product text to set-meal body.
CREATE TABLE IF NOT EXISTS backend_Fennick_HaiXinMappingTab (
    HaiXinTrade_Body TEXT,
    Trade_Body       TEXT,
    Valid            INTEGER
);
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_HaiXinMappingTab_HaiXinTrade_Body ON backend_Fennick_HaiXinMappingTab (HaiXinTrade_Body);
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_HaiXinMappingTab_Trade_Body ON backend_Fennick_HaiXinMappingTab (Trade_Body);

-- Taobao order lines: State -1 imported, 2 shipped.
CREATE TABLE IF NOT EXISTS backend_Fennick_TaobaoOrder (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    AddDate     TEXT,
    OrderId     TEXT,
    Trade_Body  TEXT,
    Amount      INTEGER,
    CusName     TEXT,
    Phone       TEXT,
    Address     TEXT,
    shipper     TEXT,
    item_name_1 TEXT,
    item_name_2 TEXT,
    item_name_3 TEXT,
    item_name_4 TEXT,
    item_name_5 TEXT,
    State       INTEGER,
    RepertoryID INTEGER,
    ColorType   TEXT
);
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_TaobaoOrder_OrderId ON backend_Fennick_TaobaoOrder (OrderId);
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_TaobaoOrder_State ON backend_Fennick_TaobaoOrder (State);
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_TaobaoOrder_AddDate ON backend_Fennick_TaobaoOrder (AddDate);
-- The stock figures: shipped Taobao orders by item slot, warehouse and day.
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_TaobaoOrder_sold_item_name_1 ON backend_Fennick_TaobaoOrder (RTRIM(item_name_1), RepertoryID, AddDate, Amount, State, item_name_1) WHERE State = 2;
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_TaobaoOrder_sold_item_name_2 ON backend_Fennick_TaobaoOrder (RTRIM(item_name_2), RepertoryID, AddDate, Amount, State, item_name_1, item_name_2) WHERE State = 2;
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_TaobaoOrder_sold_item_name_3 ON backend_Fennick_TaobaoOrder (RTRIM(item_name_3), RepertoryID, AddDate, Amount, State, item_name_1, item_name_2, item_name_3) WHERE State = 2;
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_TaobaoOrder_sold_item_name_4 ON backend_Fennick_TaobaoOrder (RTRIM(item_name_4), RepertoryID, AddDate, Amount, State, item_name_1, item_name_2, item_name_3, item_name_4) WHERE State = 2;
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_TaobaoOrder_sold_item_name_5 ON backend_Fennick_TaobaoOrder (RTRIM(item_name_5), RepertoryID, AddDate, Amount, State, item_name_1, item_name_2, item_name_3, item_name_4, item_name_5) WHERE State = 2;

-- Returned Taobao order lines: State 50.
CREATE TABLE IF NOT EXISTS backend_Fennick_TaobaoReturnOrder (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    AddDate     TEXT,
    OrderId     TEXT,
    Trade_Body  TEXT,
    Amount      INTEGER,
    CusName     TEXT,
    Phone       TEXT,
    Address     TEXT,
    shipper     TEXT,
    item_name_1 TEXT,
    item_name_2 TEXT,
    item_name_3 TEXT,
    item_name_4 TEXT,
    item_name_5 TEXT,
    State       INTEGER,
    RepertoryID INTEGER,
    ColorType   TEXT
);
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_TaobaoReturnOrder_OrderId ON backend_Fennick_TaobaoReturnOrder (OrderId);
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_TaobaoReturnOrder_State ON backend_Fennick_TaobaoReturnOrder (State);
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_TaobaoReturnOrder_AddDate ON backend_Fennick_TaobaoReturnOrder (AddDate);
-- The stock figures: Taobao returns by item slot, warehouse and day.
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_TaobaoReturnOrder_returned_item_name_1 ON backend_Fennick_TaobaoReturnOrder (RTRIM(item_name_1), RepertoryID, AddDate, Amount, State, item_name_1) WHERE State = 50;
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_TaobaoReturnOrder_returned_item_name_2 ON backend_Fennick_TaobaoReturnOrder (RTRIM(item_name_2), RepertoryID, AddDate, Amount, State, item_name_1, item_name_2) WHERE State = 50;
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_TaobaoReturnOrder_returned_item_name_3 ON backend_Fennick_TaobaoReturnOrder (RTRIM(item_name_3), RepertoryID, AddDate, Amount, State, item_name_1, item_name_2, item_name_3) WHERE State = 50;
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_TaobaoReturnOrder_returned_item_name_4 ON backend_Fennick_TaobaoReturnOrder (RTRIM(item_name_4), RepertoryID, AddDate, Amount, State, item_name_1, item_name_2, item_name_3, item_name_4) WHERE State = 50;
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_TaobaoReturnOrder_returned_item_name_5 ON backend_Fennick_TaobaoReturnOrder (RTRIM(item_name_5), RepertoryID, AddDate, Amount, State, item_name_1, item_name_2, item_name_3, item_name_4, item_name_5) WHERE State = 50;

-- Orders: State 0/1 waiting, 2 shipped, 30 shipped by a third party, 40 dropped.
CREATE TABLE IF NOT EXISTS backend_Fennick_Logistics (
    id               INTEGER PRIMARY KEY AUTOINCREMENT,
    SendNumber       TEXT,
    OrderId          TEXT,
    Type             TEXT,
    State            INTEGER,
    shipper          TEXT,
    RealName         TEXT,
    Phone            TEXT,
    Address          TEXT,
    province         TEXT,
    city             TEXT,
    county           TEXT,
    item_name_1      TEXT,
    item_name_2      TEXT,
    item_name_3      TEXT,
    price            TEXT,
    Num              TEXT,
    CreateDate       TEXT,
    FinallyPrintTime TEXT,
    ExpressCompany   TEXT,
    ExpressNum       TEXT,
    RepertoryID      INTEGER,
    UserAccount      TEXT
);
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_Logistics_OrderId ON backend_Fennick_Logistics (OrderId);
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_Logistics_SendNumber ON backend_Fennick_Logistics (SendNumber);
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_Logistics_State ON backend_Fennick_Logistics (State);
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_Logistics_CreateDate ON backend_Fennick_Logistics (CreateDate);
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_Logistics_Phone ON backend_Fennick_Logistics (Phone);
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_Logistics_FinallyPrintTime ON backend_Fennick_Logistics (FinallyPrintTime);
-- The stock figures: the orders shipped through jiajia or haixin by item slot, warehouse and day.
-- Only rows of that state and shipper (an import writes none of them).
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_Logistics_sent_item_name_1 ON backend_Fennick_Logistics (RTRIM(item_name_1), RepertoryID, FinallyPrintTime, State, shipper, item_name_1) WHERE State = 2 AND shipper IN ('jiajia', 'haixin');
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_Logistics_sent_item_name_2 ON backend_Fennick_Logistics (RTRIM(item_name_2), RepertoryID, FinallyPrintTime, State, shipper, item_name_1, item_name_2) WHERE State = 2 AND shipper IN ('jiajia', 'haixin');
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_Logistics_sent_item_name_3 ON backend_Fennick_Logistics (RTRIM(item_name_3), RepertoryID, FinallyPrintTime, State, shipper, item_name_1, item_name_2, item_name_3) WHERE State = 2 AND shipper IN ('jiajia', 'haixin');
-- The waiting orders of the stock overview, by set meal.
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_Logistics_waiting_Type ON backend_Fennick_Logistics (RTRIM(Type), shipper, State, Type) WHERE State = 1;

-- Stock additions; inserted positionally in this column order.
CREATE TABLE IF NOT EXISTS backend_Fennick_StockAdd (
    AddDate     TEXT,
    item_name   TEXT,
    Cost        NUMERIC,
    Number      INTEGER,
    DesSource   TEXT,
    RepertoryID INTEGER
);
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_StockAdd_item_name ON backend_Fennick_StockAdd (item_name);
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_StockAdd_AddDate ON backend_Fennick_StockAdd (AddDate);
-- The stock figures: the rows of an item (its name without trailing blanks, as SQL Server compares
-- names), warehouse and days, with the columns summed, so that the index alone answers.
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_StockAdd_item_RepertoryID_AddDate ON backend_Fennick_StockAdd (RTRIM(item_name), RepertoryID, AddDate, Number, Cost, item_name);

-- Consumption and repairs (Describle "送修"); inserted positionally.
CREATE TABLE IF NOT EXISTS backend_Fennick_StockExpend (
    ExpendDate  TEXT,
    item_name   TEXT,
    ExpendNum   INTEGER,
    Describle   TEXT,
    RepertoryID INTEGER
);
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_StockExpend_item_name ON backend_Fennick_StockExpend (item_name);
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_StockExpend_ExpendDate ON backend_Fennick_StockExpend (ExpendDate);
-- The stock figures, as for the additions.
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_StockExpend_item_RepertoryID_ExpendDate ON backend_Fennick_StockExpend (RTRIM(item_name), RepertoryID, ExpendDate, ExpendNum, item_name);
-- The repair listing: its rows newest first.
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_StockExpend_Describle_ExpendDate ON backend_Fennick_StockExpend (Describle, ExpendDate);

-- Daily stock snapshot, one row per item; inserted positionally. Remark is written empty.
CREATE TABLE IF NOT EXISTS backend_Fennick_RepertorySave (
    SaveTime          TEXT,
    Remark            TEXT,
    RepertoryShangHai INTEGER,
    RepertorySuZhou   INTEGER,
    RepertoryHuZhou   INTEGER,
    RepertoryTotal    INTEGER,
    ItemName          TEXT
);
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_RepertorySave_SaveTime ON backend_Fennick_RepertorySave (SaveTime);
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_RepertorySave_ItemName ON backend_Fennick_RepertorySave (ItemName);

-- Reissue records; inserted positionally.
CREATE TABLE IF NOT EXISTS backend_Fennick_Reissue (
    AddDate       TEXT,
    Reason        TEXT,
    SendNumber    TEXT,
    CusName       TEXT,
    Phone         TEXT,
    shipper       TEXT,
    item_name_1   TEXT,
    item_name_2   TEXT,
    item_name_3   TEXT,
    NewSendNumber TEXT
);
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_Reissue_SendNumber ON backend_Fennick_Reissue (SendNumber);
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_Reissue_NewSendNumber ON backend_Fennick_Reissue (NewSendNumber);
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_Reissue_AddDate ON backend_Fennick_Reissue (AddDate);

-- Returns; inserted positionally. Remark1 and Remark2 hold the two free texts of the client.
CREATE TABLE IF NOT EXISTS backend_Fennick_ReturnGoods (
    AddDate     TEXT,
    Reason      TEXT,
    SendNumber  TEXT,
    CusName     TEXT,
    Phone       TEXT,
    shipper     TEXT,
    item_name_1 TEXT,
    item_name_2 TEXT,
    item_name_3 TEXT,
    RepertoryID INTEGER,
    Remark1     TEXT,
    Remark2     TEXT
);
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_ReturnGoods_SendNumber ON backend_Fennick_ReturnGoods (SendNumber);
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_ReturnGoods_AddDate ON backend_Fennick_ReturnGoods (AddDate);
-- The return listing of one shipper, with or without days.
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_ReturnGoods_shipper_AddDate ON backend_Fennick_ReturnGoods (shipper, AddDate);
-- The stock figures: returns by item slot, warehouse and day.
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_ReturnGoods_item_name_1 ON backend_Fennick_ReturnGoods (RTRIM(item_name_1), RepertoryID, AddDate, item_name_1);
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_ReturnGoods_item_name_2 ON backend_Fennick_ReturnGoods (RTRIM(item_name_2), RepertoryID, AddDate, item_name_2);
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_ReturnGoods_item_name_3 ON backend_Fennick_ReturnGoods (RTRIM(item_name_3), RepertoryID, AddDate, item_name_3);

-- Reprinted waybills; inserted positionally.
CREATE TABLE IF NOT EXISTS backend_Fennick_Reprint (
    AddDate           TEXT,
    SendNumber        TEXT,
    RealName          TEXT,
    Address           TEXT,
    Phone             TEXT,
    shipper           TEXT,
    item_name_1       TEXT,
    item_name_2       TEXT,
    item_name_3       TEXT,
    ReprintSendNumber TEXT
);
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_Reprint_SendNumber ON backend_Fennick_Reprint (SendNumber);
CREATE INDEX IF NOT EXISTS ix_backend_Fennick_Reprint_AddDate ON backend_Fennick_Reprint (AddDate);

-- Staff mail.
CREATE TABLE IF NOT EXISTS user_mail_tab (
    ID       INTEGER PRIMARY KEY AUTOINCREMENT,
    ServerId INTEGER,
    IsOpen   INTEGER,
    Type     TEXT,
    FromID   TEXT,
    ToID     TEXT,
    Title    TEXT,
    Context  TEXT,
    Time     TEXT
);
CREATE INDEX IF NOT EXISTS ix_user_mail_tab_Type_Time ON user_mail_tab (Type, Time);

-- Send-goods notices; the database stamps CreateTime.
CREATE TABLE IF NOT EXISTS MSG_SENDGOODS (
    ID         INTEGER PRIMARY KEY AUTOINCREMENT,
    IsOpen     INTEGER,
    Type       TEXT,
    Title      TEXT,
    Context    TEXT,
    CreateTime TEXT NOT NULL DEFAULT (datetime('now','localtime'))
);
CREATE INDEX IF NOT EXISTS ix_MSG_SENDGOODS_CreateTime ON MSG_SENDGOODS (CreateTime);
