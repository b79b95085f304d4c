#include "core/CheckLoginMessage.h"

#include <vector>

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

// A row whose password was still stored in clear and matched.
struct ClearPasswordRow {
    int uid;
};

// A row with a hash is checked against it alone. A row without one comes
// from a database older than the hash column and is compared exactly, as
// stored, like the bound comparison the login used to make.
PasswordMatch CheckPassword(mox::AdoRecordset& rs, const DbRow& row, const std::string& password) {
    mox::String_T hash;
    if (row.get("PasswordHash", hash) && !hash.empty())
        return mox::VerifyPassword(password, hash) ? PasswordMatch::Hash : PasswordMatch::No;
    if (rs.isNilFieldValue("Password"))
        return PasswordMatch::No;
    mox::String_T clear;
    rs.getFieldValue("Password", clear);
    return mox::EqualInConstantTime(clear, password) ? PasswordMatch::Clear : PasswordMatch::No;
}

// Writes the hash and empties the clear column in one statement, so that no
// state holds both or neither. A hash written meanwhile by the user tool is
// not overwritten. A failure costs only the upgrade; the login stands, and the next one tries
// again.
void UpgradeClearPassword(CommandContext& ctx, const KV_Login_Requst& request,
                          const ClearPasswordRow& row) {
    std::string hash;
    try {
        hash = mox::HashPassword(request.password);
    } catch (const mox::Exception& e) {
        mox::Log::error("\t [CheckLoginMessage] %s", e.what());
        mox::Log::whistle(false);
        return;
    }
    mox::String_T ignored;
    ctx.db.Run(ignored, "\t [CheckLoginMessage] %s",
               "UPDATE backend_MemberManagement_ToolUser SET PasswordHash = ?, Password = NULL "
               "WHERE Userid = ? AND Account = ? AND (PasswordHash IS NULL OR PasswordHash = '')",
               {hash, static_cast<long long>(row.uid), std::string(request.account)});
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

void CheckLogin(CommandContext& ctx, const KV_Login_Requst& request, KV_Login_Reply& reply,
                int32_t& repertory, mox::String_T& errorText) {
    if (!ctx.db.EnsureOpen()) {
        errorText = "数据库连接失败";
        mox::Log::error("数据库连接失败");
        mox::Log::whistle(false);
        return;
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
        return;
    }

    // The account alone selects the rows; the password is checked here,
    // against the row's hash, so that it never takes part in a comparison
    // the database might make with its own collation.
    const mox::String_T sql = "SELECT * FROM backend_MemberManagement_ToolUser WHERE Account = ?";
    const mox::DbParams params{std::string(request.account)};
    mox::Log::message("%s", sql.c_str());
    std::vector<ClearPasswordRow> toUpgrade;
    mox::AdoRecordset rs;
    try {
        ctx.db.execute(errorText, sql, rs, params);
        bool matched = false;
        const DbRow row(rs);
        for (; !rs.isEof(); rs.moveNext()) {
            const PasswordMatch match = CheckPassword(rs, row, request.password);
            if (match == PasswordMatch::No)
                continue;
            matched = true;
            int uid = 0;
            if (row.getInt("Userid", uid)) {
                if (match == PasswordMatch::Clear)
                    toUpgrade.push_back({uid});
                reply.user_id = uid;
                if (ctx.users.IsUserLoggedIn(uid)) {
                    errorText = "2";
                    reply.success = false;
                    break;
                }
                errorText.clear();
                reply.success = true;
            }
            int authority = 0;
            if (row.getInt("Authority", authority))
                reply.authority = authority;
            int warehouse = 0;
            if (row.getInt("Repertory", warehouse)) {
                reply.warehouse_name = ctx.refs.GetRepertoryById(warehouse).repertory_name;
                repertory = warehouse;
                // The client would show an empty warehouse and nothing else.
                if (warehouse != 0 && ctx.refs.repertories().count(warehouse) == 0)
                    mox::Log::warning(
                        "user \"%s\" belongs to warehouse %d, which backend_Fennick_Repertory "
                        "does not have: add it with korvane-dbtool warehouse set",
                        Printable(request.account).c_str(), warehouse);
            }
        }
        rs.close();
        if (!matched) {
            reply.success = false;
            errorText = "1";
        }
    } catch (const mox::Exception& e) {
        // Also after a row was read: a failed read never counts as a login.
        errorText = mox::ClientErrorText(e);
        mox::Log::error("\t [CheckLoginMessage] %s", e.what());
        mox::Log::whistle(false);
        return;
    }
    for (const ClearPasswordRow& clear : toUpgrade) UpgradeClearPassword(ctx, request, clear);
}

// In its delay an address or account is refused before anything runs: no
// statement, no hash. It reads like a wrong password, which is what the
// client knows how to show, and a guess learns nothing from it.
bool RefusedInDelay(CommandContext& ctx, LoginThrottle& throttle, const KV_Login_Requst& request,
                    KV_Login_Reply& reply, mox::String_T& errorText) {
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
void CountOutcome(LoginThrottle& throttle, const std::string& peer, const KV_Login_Requst& request,
                  const mox::String_T& errorText) {
    if (errorText == "1")
        throttle.RecordFailure(peer, request.account);
    else if (errorText.empty() || errorText == "2")
        throttle.RecordSuccess(peer, request.account);
}

}  // namespace

void CheckLoginMessage(CommandContext& ctx, LoginThrottle* throttle, const KV_Login_Requst& request,
                       KV_Login_Reply& reply, int32_t& repertory, mox::String_T& errorText) {
    if (throttle && RefusedInDelay(ctx, *throttle, request, reply, errorText))
        return;
    CheckLogin(ctx, request, reply, repertory, errorText);
    if (throttle)
        CountOutcome(*throttle, ctx.peerAddress, request, errorText);
    // Who tried from where, never with the password. The dispatcher may
    // still drop a login whose connection closed meanwhile.
    const std::string account = Printable(request.account);
    const char* peer = ctx.peerAddress.empty() ? "unknown address" : ctx.peerAddress.c_str();
    if (errorText.empty())
        mox::Log::message("login of \"%s\" (uid %d) from %s", account.c_str(), reply.user_id, peer);
    else
        mox::Log::warning("login of \"%s\" from %s refused: %s", account.c_str(), peer,
                          errorText.c_str());
}

}  // namespace core
