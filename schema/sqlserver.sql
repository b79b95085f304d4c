-- Korvane Server tables for Microsoft SQL Server. Batches are separated by GO lines.
-- Applied by korvane-dbtool init; safe to apply again (existing tables are kept).

-- Login accounts of the back-office client. PasswordHash holds the salted hash the login checks;
-- Password is the clear password of an older database, replaced by its hash at the next login.
IF OBJECT_ID(N'backend_MemberManagement_ToolUser', N'U') IS NULL
CREATE TABLE backend_MemberManagement_ToolUser (
    Userid       INT PRIMARY KEY,
    Account      NVARCHAR(64) NOT NULL UNIQUE,
    Password     NVARCHAR(128),
    Authority    INT,
    Repertory    INT,
    PasswordHash NVARCHAR(256)
);
GO

-- Items: item_name is the key stored in orders and stock rows; item_type "real" items have stock.
IF OBJECT_ID(N'user_malls_itemlist_tab', N'U') IS NULL
CREATE TABLE user_malls_itemlist_tab (
    item_name    NVARCHAR(64) PRIMARY KEY,
    item_body    NVARCHAR(200),
    item_type    NVARCHAR(32),
    shipper      NVARCHAR(64),
    shipper_body NVARCHAR(200),
    price        INT,
    sku          NVARCHAR(64)
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_user_malls_itemlist_tab_item_body')
CREATE INDEX ix_user_malls_itemlist_tab_item_body ON user_malls_itemlist_tab (item_body);
GO

-- Shippers (channels).
IF OBJECT_ID(N'backend_Fennick_Shipper', N'U') IS NULL
CREATE TABLE backend_Fennick_Shipper (
    shipper      NVARCHAR(64) PRIMARY KEY,
    shipper_body NVARCHAR(200),
    Able         INT
);
GO

-- Set meals: up to three items with their counts.
IF OBJECT_ID(N'user_malls_tradelist_tab', N'U') IS NULL
CREATE TABLE user_malls_tradelist_tab (
    trade_name NVARCHAR(64) PRIMARY KEY,
    trade_body NVARCHAR(200),
    trade_type NVARCHAR(32),
    Valid      INT,
    item_1     NVARCHAR(64),
    item_2     NVARCHAR(64),
    item_3     NVARCHAR(64),
    price      NVARCHAR(32),
    item_1_num NVARCHAR(16),
    item_2_num NVARCHAR(16),
    item_3_num NVARCHAR(16),
    sku        NVARCHAR(64)
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_user_malls_tradelist_tab_trade_body')
CREATE INDEX ix_user_malls_tradelist_tab_trade_body ON user_malls_tradelist_tab (trade_body);
GO

-- Warehouses; ids 1, 2 and 3 have snapshot columns.
IF OBJECT_ID(N'backend_Fennick_Repertory', N'U') IS NULL
CREATE TABLE backend_Fennick_Repertory (
    RepertoryID        INT PRIMARY KEY,
    RepertoryName      NVARCHAR(100),
    ExpressAddress_1   NVARCHAR(200),
    ExpressAddress_2   NVARCHAR(200),
    ExpressAddress_3   NVARCHAR(200),
    ExpressPhone       NVARCHAR(64),
    ExpressAddressInfo NVARCHAR(400)
);
GO

-- Taobao variant text to item body.
IF OBJECT_ID(N'backend_Fennick_TaobaoMappingTab', N'U') IS NULL
CREATE TABLE backend_Fennick_TaobaoMappingTab (
    Taobao_Body NVARCHAR(200),
    Item_Body   NVARCHAR(200),
    Valid       INT
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_TaobaoMappingTab_Taobao_Body')
CREATE INDEX ix_backend_Fennick_TaobaoMappingTab_Taobao_Body ON backend_Fennick_TaobaoMappingTab (Taobao_Body);
GO

-- HaiXin product text to set-meal body.
IF OBJECT_ID(N'backend_Fennick_HaiXinMappingTab', N'U') IS NULL
CREATE TABLE backend_Fennick_HaiXinMappingTab (
    HaiXinTrade_Body NVARCHAR(200),
    Trade_Body       NVARCHAR(200),
    Valid            INT
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_HaiXinMappingTab_HaiXinTrade_Body')
CREATE INDEX ix_backend_Fennick_HaiXinMappingTab_HaiXinTrade_Body ON backend_Fennick_HaiXinMappingTab (HaiXinTrade_Body);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_HaiXinMappingTab_Trade_Body')
CREATE INDEX ix_backend_Fennick_HaiXinMappingTab_Trade_Body ON backend_Fennick_HaiXinMappingTab (Trade_Body);
GO

-- Taobao order lines: State -1 imported, 2 shipped.
IF OBJECT_ID(N'backend_Fennick_TaobaoOrder', N'U') IS NULL
CREATE TABLE backend_Fennick_TaobaoOrder (
    id          INT IDENTITY(1,1) PRIMARY KEY,
    AddDate     DATETIME,
    OrderId     NVARCHAR(64),
    Trade_Body  NVARCHAR(400),
    Amount      INT,
    CusName     NVARCHAR(100),
    Phone       NVARCHAR(64),
    Address     NVARCHAR(400),
    shipper     NVARCHAR(64),
    item_name_1 NVARCHAR(64),
    item_name_2 NVARCHAR(64),
    item_name_3 NVARCHAR(64),
    item_name_4 NVARCHAR(64),
    item_name_5 NVARCHAR(64),
    State       INT,
    RepertoryID INT,
    ColorType   NVARCHAR(400)
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_TaobaoOrder_OrderId')
CREATE INDEX ix_backend_Fennick_TaobaoOrder_OrderId ON backend_Fennick_TaobaoOrder (OrderId);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_TaobaoOrder_State')
CREATE INDEX ix_backend_Fennick_TaobaoOrder_State ON backend_Fennick_TaobaoOrder (State);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_TaobaoOrder_AddDate')
CREATE INDEX ix_backend_Fennick_TaobaoOrder_AddDate ON backend_Fennick_TaobaoOrder (AddDate);
-- The stock figures: shipped Taobao orders by item slot, warehouse and day.
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_TaobaoOrder_sold_item_name_1')
CREATE INDEX ix_backend_Fennick_TaobaoOrder_sold_item_name_1 ON backend_Fennick_TaobaoOrder (item_name_1, RepertoryID, AddDate) INCLUDE (Amount, State) WHERE State = 2;
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_TaobaoOrder_sold_item_name_2')
CREATE INDEX ix_backend_Fennick_TaobaoOrder_sold_item_name_2 ON backend_Fennick_TaobaoOrder (item_name_2, RepertoryID, AddDate) INCLUDE (Amount, State, item_name_1) WHERE State = 2;
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_TaobaoOrder_sold_item_name_3')
CREATE INDEX ix_backend_Fennick_TaobaoOrder_sold_item_name_3 ON backend_Fennick_TaobaoOrder (item_name_3, RepertoryID, AddDate) INCLUDE (Amount, State, item_name_1, item_name_2) WHERE State = 2;
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_TaobaoOrder_sold_item_name_4')
CREATE INDEX ix_backend_Fennick_TaobaoOrder_sold_item_name_4 ON backend_Fennick_TaobaoOrder (item_name_4, RepertoryID, AddDate) INCLUDE (Amount, State, item_name_1, item_name_2, item_name_3) WHERE State = 2;
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_TaobaoOrder_sold_item_name_5')
CREATE INDEX ix_backend_Fennick_TaobaoOrder_sold_item_name_5 ON backend_Fennick_TaobaoOrder (item_name_5, RepertoryID, AddDate) INCLUDE (Amount, State, item_name_1, item_name_2, item_name_3, item_name_4) WHERE State = 2;
GO

-- Returned Taobao order lines: State 50.
IF OBJECT_ID(N'backend_Fennick_TaobaoReturnOrder', N'U') IS NULL
CREATE TABLE backend_Fennick_TaobaoReturnOrder (
    id          INT IDENTITY(1,1) PRIMARY KEY,
    AddDate     DATETIME,
    OrderId     NVARCHAR(64),
    Trade_Body  NVARCHAR(400),
    Amount      INT,
    CusName     NVARCHAR(100),
    Phone       NVARCHAR(64),
    Address     NVARCHAR(400),
    shipper     NVARCHAR(64),
    item_name_1 NVARCHAR(64),
    item_name_2 NVARCHAR(64),
    item_name_3 NVARCHAR(64),
    item_name_4 NVARCHAR(64),
    item_name_5 NVARCHAR(64),
    State       INT,
    RepertoryID INT,
    ColorType   NVARCHAR(400)
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_TaobaoReturnOrder_OrderId')
CREATE INDEX ix_backend_Fennick_TaobaoReturnOrder_OrderId ON backend_Fennick_TaobaoReturnOrder (OrderId);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_TaobaoReturnOrder_State')
CREATE INDEX ix_backend_Fennick_TaobaoReturnOrder_State ON backend_Fennick_TaobaoReturnOrder (State);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_TaobaoReturnOrder_AddDate')
CREATE INDEX ix_backend_Fennick_TaobaoReturnOrder_AddDate ON backend_Fennick_TaobaoReturnOrder (AddDate);
-- The stock figures: Taobao returns by item slot, warehouse and day.
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_TaobaoReturnOrder_returned_item_name_1')
CREATE INDEX ix_backend_Fennick_TaobaoReturnOrder_returned_item_name_1 ON backend_Fennick_TaobaoReturnOrder (item_name_1, RepertoryID, AddDate) INCLUDE (Amount, State) WHERE State = 50;
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_TaobaoReturnOrder_returned_item_name_2')
CREATE INDEX ix_backend_Fennick_TaobaoReturnOrder_returned_item_name_2 ON backend_Fennick_TaobaoReturnOrder (item_name_2, RepertoryID, AddDate) INCLUDE (Amount, State, item_name_1) WHERE State = 50;
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_TaobaoReturnOrder_returned_item_name_3')
CREATE INDEX ix_backend_Fennick_TaobaoReturnOrder_returned_item_name_3 ON backend_Fennick_TaobaoReturnOrder (item_name_3, RepertoryID, AddDate) INCLUDE (Amount, State, item_name_1, item_name_2) WHERE State = 50;
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_TaobaoReturnOrder_returned_item_name_4')
CREATE INDEX ix_backend_Fennick_TaobaoReturnOrder_returned_item_name_4 ON backend_Fennick_TaobaoReturnOrder (item_name_4, RepertoryID, AddDate) INCLUDE (Amount, State, item_name_1, item_name_2, item_name_3) WHERE State = 50;
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_TaobaoReturnOrder_returned_item_name_5')
CREATE INDEX ix_backend_Fennick_TaobaoReturnOrder_returned_item_name_5 ON backend_Fennick_TaobaoReturnOrder (item_name_5, RepertoryID, AddDate) INCLUDE (Amount, State, item_name_1, item_name_2, item_name_3, item_name_4) WHERE State = 50;
GO

-- Orders: State 0/1 waiting, 2 shipped, 30 shipped by a third party, 40 dropped.
IF OBJECT_ID(N'backend_Fennick_Logistics', N'U') IS NULL
CREATE TABLE backend_Fennick_Logistics (
    id               INT IDENTITY(1,1) PRIMARY KEY,
    SendNumber       NVARCHAR(32),
    OrderId          NVARCHAR(64),
    Type             NVARCHAR(64),
    State            INT,
    shipper          NVARCHAR(64),
    RealName         NVARCHAR(100),
    Phone            NVARCHAR(64),
    Address          NVARCHAR(400),
    province         NVARCHAR(64),
    city             NVARCHAR(64),
    county           NVARCHAR(64),
    item_name_1      NVARCHAR(64),
    item_name_2      NVARCHAR(64),
    item_name_3      NVARCHAR(64),
    price            NVARCHAR(32),
    Num              NVARCHAR(32),
    CreateDate       DATETIME,
    FinallyPrintTime DATETIME,
    ExpressCompany   NVARCHAR(100),
    ExpressNum       NVARCHAR(100),
    RepertoryID      INT,
    UserAccount      NVARCHAR(100)
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_Logistics_OrderId')
CREATE INDEX ix_backend_Fennick_Logistics_OrderId ON backend_Fennick_Logistics (OrderId);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_Logistics_SendNumber')
CREATE INDEX ix_backend_Fennick_Logistics_SendNumber ON backend_Fennick_Logistics (SendNumber);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_Logistics_State')
CREATE INDEX ix_backend_Fennick_Logistics_State ON backend_Fennick_Logistics (State);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_Logistics_CreateDate')
CREATE INDEX ix_backend_Fennick_Logistics_CreateDate ON backend_Fennick_Logistics (CreateDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_Logistics_Phone')
CREATE INDEX ix_backend_Fennick_Logistics_Phone ON backend_Fennick_Logistics (Phone);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_Logistics_FinallyPrintTime')
CREATE INDEX ix_backend_Fennick_Logistics_FinallyPrintTime ON backend_Fennick_Logistics (FinallyPrintTime);
-- The stock figures: the orders shipped through jiajia or haixin by item slot, warehouse and day.
-- Only rows of that state and shipper (an import writes none of them).
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_Logistics_sent_item_name_1')
CREATE INDEX ix_backend_Fennick_Logistics_sent_item_name_1 ON backend_Fennick_Logistics (item_name_1, RepertoryID, FinallyPrintTime) INCLUDE (State, shipper) WHERE State = 2 AND shipper IN ('jiajia', 'haixin');
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_Logistics_sent_item_name_2')
CREATE INDEX ix_backend_Fennick_Logistics_sent_item_name_2 ON backend_Fennick_Logistics (item_name_2, RepertoryID, FinallyPrintTime) INCLUDE (State, shipper, item_name_1) WHERE State = 2 AND shipper IN ('jiajia', 'haixin');
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_Logistics_sent_item_name_3')
CREATE INDEX ix_backend_Fennick_Logistics_sent_item_name_3 ON backend_Fennick_Logistics (item_name_3, RepertoryID, FinallyPrintTime) INCLUDE (State, shipper, item_name_1, item_name_2) WHERE State = 2 AND shipper IN ('jiajia', 'haixin');
-- The waiting orders of the stock overview, by set meal.
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_Logistics_waiting_Type')
CREATE INDEX ix_backend_Fennick_Logistics_waiting_Type ON backend_Fennick_Logistics (Type, shipper) INCLUDE (State) WHERE State = 1;
GO

-- Stock additions; inserted positionally in this column order.
IF OBJECT_ID(N'backend_Fennick_StockAdd', N'U') IS NULL
CREATE TABLE backend_Fennick_StockAdd (
    AddDate     DATETIME,
    item_name   NVARCHAR(64),
    Cost        DECIMAL(18,2),
    Number      INT,
    DesSource   NVARCHAR(200),
    RepertoryID INT
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_StockAdd_item_name')
CREATE INDEX ix_backend_Fennick_StockAdd_item_name ON backend_Fennick_StockAdd (item_name);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_StockAdd_AddDate')
CREATE INDEX ix_backend_Fennick_StockAdd_AddDate ON backend_Fennick_StockAdd (AddDate);
-- The stock figures: the rows of an item (its name without trailing blanks, as SQL Server compares
-- names), warehouse and days, with the columns summed, so that the index alone answers.
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_StockAdd_item_RepertoryID_AddDate')
CREATE INDEX ix_backend_Fennick_StockAdd_item_RepertoryID_AddDate ON backend_Fennick_StockAdd (item_name, RepertoryID, AddDate) INCLUDE (Number, Cost);
GO

-- Consumption and repairs (Describle "送修"); inserted positionally.
IF OBJECT_ID(N'backend_Fennick_StockExpend', N'U') IS NULL
CREATE TABLE backend_Fennick_StockExpend (
    ExpendDate  DATETIME,
    item_name   NVARCHAR(64),
    ExpendNum   INT,
    Describle   NVARCHAR(200),
    RepertoryID INT
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_StockExpend_item_name')
CREATE INDEX ix_backend_Fennick_StockExpend_item_name ON backend_Fennick_StockExpend (item_name);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_StockExpend_ExpendDate')
CREATE INDEX ix_backend_Fennick_StockExpend_ExpendDate ON backend_Fennick_StockExpend (ExpendDate);
-- The stock figures, as for the additions.
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_StockExpend_item_RepertoryID_ExpendDate')
CREATE INDEX ix_backend_Fennick_StockExpend_item_RepertoryID_ExpendDate ON backend_Fennick_StockExpend (item_name, RepertoryID, ExpendDate) INCLUDE (ExpendNum);
-- The repair listing: its rows newest first.
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_StockExpend_Describle_ExpendDate')
CREATE INDEX ix_backend_Fennick_StockExpend_Describle_ExpendDate ON backend_Fennick_StockExpend (Describle, ExpendDate);
GO

-- Daily stock snapshot, one row per item; inserted positionally. Remark is written empty.
IF OBJECT_ID(N'backend_Fennick_RepertorySave', N'U') IS NULL
CREATE TABLE backend_Fennick_RepertorySave (
    SaveTime          DATETIME,
    Remark            NVARCHAR(64),
    RepertoryShangHai INT,
    RepertorySuZhou   INT,
    RepertoryHuZhou   INT,
    RepertoryTotal    INT,
    ItemName          NVARCHAR(64)
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_RepertorySave_SaveTime')
CREATE INDEX ix_backend_Fennick_RepertorySave_SaveTime ON backend_Fennick_RepertorySave (SaveTime);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_RepertorySave_ItemName')
CREATE INDEX ix_backend_Fennick_RepertorySave_ItemName ON backend_Fennick_RepertorySave (ItemName);
GO

-- Reissue records; inserted positionally.
IF OBJECT_ID(N'backend_Fennick_Reissue', N'U') IS NULL
CREATE TABLE backend_Fennick_Reissue (
    AddDate       DATETIME,
    Reason        NVARCHAR(400),
    SendNumber    NVARCHAR(32),
    CusName       NVARCHAR(100),
    Phone         NVARCHAR(64),
    shipper       NVARCHAR(64),
    item_name_1   NVARCHAR(64),
    item_name_2   NVARCHAR(64),
    item_name_3   NVARCHAR(64),
    NewSendNumber NVARCHAR(32)
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_Reissue_SendNumber')
CREATE INDEX ix_backend_Fennick_Reissue_SendNumber ON backend_Fennick_Reissue (SendNumber);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_Reissue_NewSendNumber')
CREATE INDEX ix_backend_Fennick_Reissue_NewSendNumber ON backend_Fennick_Reissue (NewSendNumber);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_Reissue_AddDate')
CREATE INDEX ix_backend_Fennick_Reissue_AddDate ON backend_Fennick_Reissue (AddDate);
GO

-- Returns; inserted positionally. Remark1 and Remark2 hold the two free texts of the client.
IF OBJECT_ID(N'backend_Fennick_ReturnGoods', N'U') IS NULL
CREATE TABLE backend_Fennick_ReturnGoods (
    AddDate     DATETIME,
    Reason      NVARCHAR(400),
    SendNumber  NVARCHAR(32),
    CusName     NVARCHAR(100),
    Phone       NVARCHAR(64),
    shipper     NVARCHAR(64),
    item_name_1 NVARCHAR(64),
    item_name_2 NVARCHAR(64),
    item_name_3 NVARCHAR(64),
    RepertoryID INT,
    Remark1     NVARCHAR(400),
    Remark2     NVARCHAR(400)
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_ReturnGoods_SendNumber')
CREATE INDEX ix_backend_Fennick_ReturnGoods_SendNumber ON backend_Fennick_ReturnGoods (SendNumber);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_ReturnGoods_AddDate')
CREATE INDEX ix_backend_Fennick_ReturnGoods_AddDate ON backend_Fennick_ReturnGoods (AddDate);
-- The return listing of one shipper, with or without days.
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_ReturnGoods_shipper_AddDate')
CREATE INDEX ix_backend_Fennick_ReturnGoods_shipper_AddDate ON backend_Fennick_ReturnGoods (shipper, AddDate);
-- The stock figures: returns by item slot, warehouse and day.
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_ReturnGoods_item_name_1')
CREATE INDEX ix_backend_Fennick_ReturnGoods_item_name_1 ON backend_Fennick_ReturnGoods (item_name_1, RepertoryID, AddDate) INCLUDE ();
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_ReturnGoods_item_name_2')
CREATE INDEX ix_backend_Fennick_ReturnGoods_item_name_2 ON backend_Fennick_ReturnGoods (item_name_2, RepertoryID, AddDate) INCLUDE ();
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_ReturnGoods_item_name_3')
CREATE INDEX ix_backend_Fennick_ReturnGoods_item_name_3 ON backend_Fennick_ReturnGoods (item_name_3, RepertoryID, AddDate) INCLUDE ();
GO

-- Reprinted waybills; inserted positionally.
IF OBJECT_ID(N'backend_Fennick_Reprint', N'U') IS NULL
CREATE TABLE backend_Fennick_Reprint (
    AddDate           DATETIME,
    SendNumber        NVARCHAR(32),
    RealName          NVARCHAR(100),
    Address           NVARCHAR(400),
    Phone             NVARCHAR(64),
    shipper           NVARCHAR(64),
    item_name_1       NVARCHAR(200),
    item_name_2       NVARCHAR(200),
    item_name_3       NVARCHAR(200),
    ReprintSendNumber NVARCHAR(32)
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_Reprint_SendNumber')
CREATE INDEX ix_backend_Fennick_Reprint_SendNumber ON backend_Fennick_Reprint (SendNumber);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_backend_Fennick_Reprint_AddDate')
CREATE INDEX ix_backend_Fennick_Reprint_AddDate ON backend_Fennick_Reprint (AddDate);
GO

-- Staff mail.
IF OBJECT_ID(N'user_mail_tab', N'U') IS NULL
CREATE TABLE user_mail_tab (
    ID       INT IDENTITY(1,1) PRIMARY KEY,
    ServerId INT,
    IsOpen   INT,
    Type     NVARCHAR(64),
    FromID   NVARCHAR(64),
    ToID     NVARCHAR(64),
    Title    NVARCHAR(200),
    Context  NVARCHAR(MAX),
    Time     DATETIME
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_user_mail_tab_Type_Time')
CREATE INDEX ix_user_mail_tab_Type_Time ON user_mail_tab (Type, Time);
GO

-- Send-goods notices; the database stamps CreateTime.
IF OBJECT_ID(N'dbo.MSG_SENDGOODS', N'U') IS NULL
CREATE TABLE dbo.MSG_SENDGOODS (
    ID         INT IDENTITY(1,1) PRIMARY KEY,
    IsOpen     INT,
    Type       NVARCHAR(64),
    Title      NVARCHAR(200),
    Context    NVARCHAR(MAX),
    CreateTime DATETIME NOT NULL DEFAULT GETDATE()
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ix_MSG_SENDGOODS_CreateTime')
CREATE INDEX ix_MSG_SENDGOODS_CreateTime ON dbo.MSG_SENDGOODS (CreateTime);
GO
