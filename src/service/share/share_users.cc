/*
 * Keeps the sharing users as sections of type user in corvisk, found by username and addressed by
 * index. Listing reloads the package and reads the sections directly. The writes run in
 * shareWrite's turn on a freshly loaded package: they check the request, work out the index and
 * send one batch that ends in a commit. Create takes the index just past the last section, while
 * update and delete need an existing user and fail without one.
 */
#include "service/share/share_users.h"

#include <string>
#include <vector>

#include "service/share/corvisk_config.h"
#include "service/share/share_checks.h"
#include "service/share/share_write_turn.h"
#include "uci/tree.h"

namespace service {
namespace {

using platform::Error;

constexpr const char* kInvalidUsername = "invalid username";

// The checks creating and changing a user share, in their order: presence, control
// characters, the lengths, the reserved names, the first letter.
Error checkUserAndPassword(const models::ShareUserCreateRequest& req, bool rootReserved) {
    if (req.UserName.empty() || req.Password.empty()) return Error(kShareParamMissing);
    if (anyControlChar({req.UserName, req.Password})) return Error(kShareInvalidParams);
    if (req.Password.size() > 15) return Error("the password must be less than 15 characters");
    if (req.UserName.size() > 15) return Error("the username must be less than 15 characters");
    // Create reserves root as well; update lets it through, so the password of a saved root entry
    // can still be changed.
    if (req.UserName == "users" || req.UserName == "everyone" || (rootReserved && req.UserName == "root"))
        return Error(kInvalidUsername);
    // Looser than isLowerName: a name whose first byte is 0xb5 passes here. Create then stops it
    // with the stricter pattern, while update goes on to look it up.
    if (!beginsWithLatin1Lower(req.UserName)) return Error("invalid username, should begin with lowercase letter");
    return {};
}

// The index of the last user of that name, or "user not found".
platform::Result<size_t> findUser(const std::string& name) {
    auto found = lastCorviskSection("user", "username", name);
    if (!found) return platform::fail("user not found");
    return *found;
}

}  // namespace

platform::Result<models::ShareUserListResponse> ShareUserList(const platform::Context&) {
    if (Error e = uci::LoadConfig("corvisk", true)) return platform::fail(e);
    models::ShareUserListResponseResult r;
    for (const auto& s : corviskSections("user")) {
        auto name = uci::GetLast("corvisk", s, "username");
        // Skipped here, yet such a section still counts towards the index that ShareUserCreate
        // works out.
        if (!name) continue;
        models::ShareUserInfo user;
        user.Password = uci::GetLast("corvisk", s, "password").value_or("");
        user.UserName = *name;
        r.Users.push_back(std::move(user));
    }
    return models::ShareUserListResponse{.Result = std::move(r)};
}

Error ShareUserCreate(const platform::Context& ctx, platform::io::Reader& body) {
    return shareWrite<models::ShareUserCreateRequest>(ctx, body, "corvisk", [&](const auto& req) -> Error {
        if (Error e = checkUserAndPassword(req, true)) return e;
        if (!isLowerName(req.UserName)) return Error(kInvalidUsername);
        if (lastCorviskSection("user", "username", req.UserName)) return Error("user already exist");
        // With three user sections saved, the added one has index 3. The add line comes before the
        // set lines, which address the section it makes.
        const std::string user = "corvisk." + corviskSection("user", corviskSections("user").size());
        return runCorviskBatch(
            ctx, {"add corvisk user ", "set " + user + "=user", "set " + user + ".username=" + uciWord(req.UserName),
                  "set " + user + ".password=" + uciWord(req.Password), "commit corvisk"});
    });
}

Error ShareUserUpdate(const platform::Context& ctx, platform::io::Reader& body) {
    return shareWrite<models::ShareUserCreateRequest>(ctx, body, "corvisk", [&](const auto& req) -> Error {
        if (Error e = checkUserAndPassword(req, false)) return e;
        auto index = findUser(req.UserName);
        if (!index) return index.error();
        // The name only picks the section and is not written again, so this cannot rename a user.
        return runCorviskBatch(
            ctx,
            {"set corvisk." + corviskSection("user", *index) + ".password=" + uciWord(req.Password), "commit corvisk"});
    });
}

Error ShareUserDelete(const platform::Context& ctx, platform::io::Reader& body) {
    return shareWrite<models::ShareUserDeleteRequest>(ctx, body, "corvisk", [&](const auto& req) -> Error {
        // Lengths, pattern and root are not checked here, so a saved user with such a name can
        // still be removed.
        if (req.UserName.empty()) return Error(kShareParamMissing);
        if (anyControlChar({req.UserName})) return Error(kShareInvalidParams);
        if (req.UserName == "users" || req.UserName == "everyone") return Error(kInvalidUsername);
        auto index = findUser(req.UserName);
        if (!index) return index.error();
        // Later user sections move down by one index after this.
        return runCorviskBatch(ctx, {"del corvisk." + corviskSection("user", *index), "commit corvisk"});
    });
}

}  // namespace service
