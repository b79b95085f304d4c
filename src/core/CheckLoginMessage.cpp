#include "core/CheckLoginMessage.h"

#include <vector>

#include "core/CommandBinding.h"
#include "core/LoggedInUsers.h"
#include "core/LoginThrottle.h"
#include "core/ReferenceCaches.h"
#include "db/Ostrel_QueryFromDB.h"
#include "mox/Log.h"
#include "mox/PasswordHash.h"

namespace core {

bool SameLocalHour(const mox::Time& a, const mox::Time& b) {
    const mox::LocalTime x = a.getLocalTime();
    const mox::LocalTime y = b.getLocalTime();
    return x.year == y.year && x.month == y.month && x.day == y.day && x.hour == y.hour;
}

namespace {

enum class PasswordMatch { No, Hash, Clear };

// One row of the account as the lane read it: all that the password check
// and a match need, so that the check can run off the lane and the rest of
// the login on another lane, whose caches and statement are not these.
struct AccountRow {
    mox::String_T hash;  // empty: none
    bool hasClear = false;
    mox::String_T clear;
    bool hasUid = false;
    int uid = 0;
    bool hasAuthority = false;
    int authority = 0;
    bool hasWarehouse = false;
    int warehouse = 0;
    mox::String_T warehouseName;
    bool warehouseKnown = true;

    // The check's outcome, and for a clear password that matched, the hash
    // that replaces it (empty: it could not be made).
    PasswordMatch match = PasswordMatch::No;
    std::string newHash;
};

AccountRow ReadAccountRow(CommandContext& ctx, db::AdoRecordset& rs, const db::DbRow& row) {
    AccountRow out;
    row.get("PasswordHash", out.hash);
    if (!rs.isNilFieldValue("Password")) {
        out.hasClear = true;
        rs.getFieldValue("Password", out.clear);
    }
    out.hasUid = row.getInt("Userid", out.uid);
    out.hasAuthority = row.getInt("Authority", out.authority);
    out.hasWarehouse = row.getInt("Repertory", out.warehouse);
    if (out.hasWarehouse) {
        out.warehouseName = ctx.refs.GetRepertoryById(out.warehouse).repertory_name;
        out.warehouseKnown = out.warehouse == 0 || ctx.refs.repertories().count(out.warehouse) != 0;
    }
    return out;
}

// Whether checking the rows costs a hash: then it is worth a hand-off.
bool NeedsHashing(const std::vector<AccountRow>& rows, const std::string& password) {
    for (const AccountRow& row : rows)
        if (!row.hash.empty() || (row.hasClear && mox::EqualInConstantTime(row.clear, password)))
            return true;
    return false;
}

// A row with a hash is checked against it alone. A row without one comes
// from a database older than the hash column and is compared exactly, as
// stored, like the bound comparison the login used to make; when it matches,
// its hash is made here too, so that the lane only writes it.
void CheckPasswords(std::vector<AccountRow>& rows, const std::string& password) {
    for (AccountRow& row : rows) {
        if (!row.hash.empty())
            row.match =
                mox::VerifyPassword(password, row.hash) ? PasswordMatch::Hash : PasswordMatch::No;
        else if (row.hasClear && mox::EqualInConstantTime(row.clear, password))
            row.match = PasswordMatch::Clear;
        if (row.match != PasswordMatch::Clear || !row.hasUid)
            continue;
        try {
            row.newHash = mox::HashPassword(password);
        } catch (const mox::Exception& e) {
            mox::Log::error("\t [CheckLoginMessage] %s", e.what());
            mox::Log::whistle(false);
        }
    }
}

// Writes the hash and empties the clear column in one statement, so that no
// state holds both or neither. A hash written meanwhile by the user tool is
// not overwritten. A failure costs only the upgrade; the login stands, and the next one tries
// again.
void UpgradeClearPassword(CommandContext& ctx, const protocol::KV_Login_Requst& request,
                          const AccountRow& row) {
    if (row.newHash.empty())
        return;
    mox::String_T ignored;
    ctx.db.Run(ignored, "\t [CheckLoginMessage] %s",
               "UPDATE backend_MemberManagement_ToolUser SET PasswordHash = ?, Password = NULL "
               "WHERE Userid = ? AND Account = ? AND (PasswordHash IS NULL OR PasswordHash = '')",
               {row.newHash, static_cast<long long>(row.uid), std::string(request.account)});
}

// The account as a log line shows it: control characters would let a client
// write lines of its own into the log.
std::string Printable(const std::string& text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') {
            out += "\\x";
            out += kDigits[c >> 4];
            out += kDigits[c & 0xf];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The first part of a login, on the lane that took it: the database, the
// clock and the account's rows. False when that decided the login
// (errorText says how); true when the rows are to be checked.
bool ReadAccount(CommandContext& ctx, const protocol::KV_Login_Requst& request,
                 std::vector<AccountRow>& rows, mox::String_T& errorText) {
    if (!ctx.db.EnsureOpen()) {
        errorText = "数据库连接失败";
        mox::Log::error("数据库连接失败");
        mox::Log::whistle(false);
        return false;
    }
    // The client shows the warehouse name; reload so a renamed warehouse is
    // seen at the next login, whatever the outcome of this one.
    ctx.refs.LoadRepertoryTable(ctx.db);

    // A client time that does not parse reads as the epoch and so fails the
    // check below.
    mox::Time clientTime;
    (void)clientTime.convertFromString(request.client_time);
    const mox::Time serverTime = mox::Time::now();
    if (!SameLocalHour(clientTime, serverTime)) {
        errorText.format("本机时间与服务器时间不符：本机时间：%s,服务端时间：%s",
                         request.client_time.c_str(), serverTime.convertToString(false).c_str());
        return false;
    }

    // The account alone selects the rows; the password is checked here,
    // against the row's hash, so that it never takes part in a comparison
    // the database might make with its own collation.
    const mox::String_T sql = "SELECT * FROM backend_MemberManagement_ToolUser WHERE Account = ?";
    const db::DbParams params{std::string(request.account)};
    mox::Log::message("%s", sql.c_str());
    db::AdoRecordset rs;
    try {
        ctx.db.execute(errorText, sql, rs, params);
        const db::DbRow row(rs);
        for (; !rs.isEof(); rs.moveNext()) rows.push_back(ReadAccountRow(ctx, rs, row));
        rs.close();
    } catch (const mox::Exception& e) {
        // Also after a row was read: a failed read never counts as a login.
        errorText = db::ClientErrorText(e);
        mox::Log::error("\t [CheckLoginMessage] %s", e.what());
        mox::Log::whistle(false);
        return false;
    }
    return true;
}

// The rows' outcome, on the lane that finishes the login: the first match
// decides, and a user logged in already is refused.
void DecideLogin(CommandContext& ctx, const protocol::KV_Login_Requst& request,
                 const std::vector<AccountRow>& rows, protocol::KV_Login_Reply& reply,
                 int32_t& repertory, mox::String_T& errorText) {
    bool matched = false;
    std::vector<const AccountRow*> toUpgrade;
    for (const AccountRow& row : rows) {
        if (row.match == PasswordMatch::No)
            continue;
        matched = true;
        if (row.hasUid) {
            if (row.match == PasswordMatch::Clear)
                toUpgrade.push_back(&row);
            reply.user_id = row.uid;
            if (ctx.users.IsUserLoggedIn(row.uid)) {
                errorText = "2";
                reply.success = false;
                break;
            }
            errorText.clear();
            reply.success = true;
        }
        if (row.hasAuthority)
            reply.authority = row.authority;
        if (row.hasWarehouse) {
            reply.warehouse_name = row.warehouseName;
            repertory = row.warehouse;
            // The client would show an empty warehouse and nothing else.
            if (!row.warehouseKnown)
                mox::Log::warning(
                    "user \"%s\" belongs to warehouse %d, which backend_Fennick_Repertory "
                    "does not have: add it with korvane-dbtool warehouse set",
                    Printable(request.account).c_str(), row.warehouse);
        }
    }
    if (!matched) {
        reply.success = false;
        errorText = "1";
    }
    for (const AccountRow* clear : toUpgrade) UpgradeClearPassword(ctx, request, *clear);
}

// In its delay an address or account is refused before anything runs: no
// statement, no hash. It reads like a wrong password, which is what the
// client knows how to show, and a guess learns nothing from it.
bool RefusedInDelay(CommandContext& ctx, LoginThrottle& throttle,
                    const protocol::KV_Login_Requst& request, protocol::KV_Login_Reply& reply,
                    mox::String_T& errorText) {
    const LoginThrottle::Refusal refusal = throttle.Check(ctx.peerAddress, request.account);
    if (!refusal)
        return false;
    reply.success = false;
    errorText = "1";
    if (refusal.logged) {
        const std::string account = Printable(request.account);
        const char* peer = ctx.peerAddress.empty() ? "unknown address" : ctx.peerAddress.c_str();
        mox::Log::warning(
            "login of \"%s\" from %s refused unchecked: too many failed logins %s, "
            "%lld ms to wait%s",
            account.c_str(), peer, refusal.reason, static_cast<long long>(refusal.left.count()),
            mox::LogThrottle::HeldBackSuffix(refusal.heldBack).c_str());
    }
    return true;
}

// What the outcome tells of the password: "1" is the one refusal that comes
// from a wrong account or password, and "" and "2" come only after a right
// one. Any other (the clock, the database) says nothing of it.
void CountOutcome(LoginThrottle& throttle, const std::string& peer,
                  const protocol::KV_Login_Requst& request, const mox::String_T& errorText) {
    if (errorText == "1")
        throttle.RecordFailure(peer, request.account);
    else if (errorText.empty() || errorText == "2")
        throttle.RecordSuccess(peer, request.account);
}

// The end of every login that got past the delay: the count of failures and
// the line of who tried from where, never with the password. The dispatcher
// may still drop a login whose connection closed meanwhile.
void EndLogin(CommandContext& ctx, LoginThrottle* throttle,
              const protocol::KV_Login_Requst& request, const protocol::KV_Login_Reply& reply,
              const mox::String_T& errorText, bool checked) {
    if (throttle && checked)
        CountOutcome(*throttle, ctx.peerAddress, request, errorText);
    const std::string account = Printable(request.account);
    const char* peer = ctx.peerAddress.empty() ? "unknown address" : ctx.peerAddress.c_str();
    if (errorText.empty())
        mox::Log::message("login of \"%s\" (uid %d) from %s", account.c_str(), reply.user_id, peer);
    else
        mox::Log::warning("login of \"%s\" from %s refused: %s", account.c_str(), peer,
                          errorText.c_str());
}

// A login whose rows wait for their password checks off the lanes. It keeps
// copies of everything it needs: the lane that finishes it is any lane.
class PasswordCheck final : public OffLaneWork {
public:
    PasswordCheck(LoginThrottle* throttle, const protocol::KV_Login_Requst& request,
                  std::vector<AccountRow> rows, mox::String_T errorText)
        : throttle_(throttle),
          request_(request),
          rows_(std::move(rows)),
          errorText_(std::move(errorText)) {}

    void Run() override {
        CheckPasswords(rows_, request_.password);
        checked_ = true;
    }

    void Finish(CommandCall& call) override {
        protocol::KV_Login_Reply reply;
        int32_t repertory = 0;
        call.errorText = errorText_;
        if (checked_) {
            DecideLogin(call.ctx, request_, rows_, reply, repertory, call.errorText);
        } else {
            // Not checked (no room to wait): it reads like a wrong password,
            // as in the delay, and counts as no failure.
            reply.success = false;
            call.errorText = "1";
        }
        EndLogin(call.ctx, throttle_, request_, reply, call.errorText, checked_);
        detail::FinishLogin(call, request_, reply, repertory);
    }

private:
    LoginThrottle* const throttle_;
    const protocol::KV_Login_Requst request_;
    std::vector<AccountRow> rows_;
    const mox::String_T errorText_;
    bool checked_ = false;
};

}  // namespace

void CheckLoginMessage(CommandContext& ctx, LoginThrottle* throttle,
                       const protocol::KV_Login_Requst& request, protocol::KV_Login_Reply& reply,
                       int32_t& repertory, mox::String_T& errorText) {
    if (throttle && RefusedInDelay(ctx, *throttle, request, reply, errorText))
        return;
    std::vector<AccountRow> rows;
    if (ReadAccount(ctx, request, rows, errorText)) {
        if (ctx.offLane && NeedsHashing(rows, request.password)) {
            *ctx.offLane =
                std::make_unique<PasswordCheck>(throttle, request, std::move(rows), errorText);
            return;
        }
        CheckPasswords(rows, request.password);
        DecideLogin(ctx, request, rows, reply, repertory, errorText);
    }
    EndLogin(ctx, throttle, request, reply, errorText, true);
}

}  // namespace core
