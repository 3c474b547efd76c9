/*
 * Keeps the shares as sections of type share in corvisk, addressed by index. Listing reloads the
 * package and matches each share's ro and rw lists against the user sections. Creating, changing
 * and deleting run inside shareWrite, so no other sharing write of this process can shift the
 * index between working it out and running the batch. Create and update have their checks and most
 * of their lines in common; update and delete look up an existing share first. Every batch ends in
 * a commit.
 */
#include "service/share/share_services.h"

#include <algorithm>
#include <string>
#include <vector>

#include "service/share/corvisk_config.h"
#include "service/share/share_checks.h"
#include "service/share/share_write_turn.h"
#include "uci/tree.h"

namespace service {
namespace {

using platform::Error;
using Lines = std::vector<std::string>;

bool holds(const std::vector<std::string>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The checks creating and changing a share share: presence, control characters (in the
// users' names too), the length and the pattern of the name.
Error checkShare(const models::ShareServiceCreateRequest& req) {
    // Only the name and path are required: an empty user list passes and gives a share with no ro
    // or rw entries.
    if (req.Name.empty() || req.Path.empty()) return Error(kShareParamMissing);
    if (anyControlChar({req.Name, req.Path}) ||
        std::any_of(req.Users.begin(), req.Users.end(), [](const auto& u) { return anyControlChar({u.UserName}); }))
        return Error(kShareInvalidParams);
    if (req.Name.size() > 15) return Error("name must be less than 15 characters");
    if (!isLowerName(req.Name)) return Error("invalid name ");
    return {};
}

// The section's path and name, then (on a change) the old lists gone, then its access lists
// and protocols as the request gives them: every read-only user, every read-write user (a
// user with both is in both), samba, webdav; then the commit.
void addShareLines(Lines& lines, const std::string& section, const models::ShareServiceCreateRequest& req,
                   bool replaceLists) {
    lines.push_back("set " + section + ".path=" + uciWord(req.Path));
    lines.push_back("set " + section + ".name=" + uciWord(req.Name));
    if (replaceLists) {
        // add_list appends, so without these deletions a user or protocol dropped from the request
        // would stay in the section.
        for (const char* list : {".ro", ".rw", ".proto"}) lines.push_back("del " + section + list);
    }
    // A user with neither flag gets no line. For users a (Ro) and b (Ro and Rw) the lines add a
    // and b to ro, then b to rw.
    for (const auto& u : req.Users) {
        if (u.Ro) lines.push_back("add_list " + section + ".ro=" + uciWord(u.UserName));
    }
    for (const auto& u : req.Users) {
        if (u.Rw) lines.push_back("add_list " + section + ".rw=" + uciWord(u.UserName));
    }
    if (req.Samba) lines.push_back("add_list " + section + ".proto=samba");
    if (req.Webdav) lines.push_back("add_list " + section + ".proto=webdav");
    lines.push_back("commit corvisk");
}

// The index of the last share of that name, or "share not found".
platform::Result<size_t> findShare(const std::string& name) {
    auto found = lastCorviskSection("share", "name", name);
    if (!found) return platform::fail("share not found");
    return *found;
}

}  // namespace

platform::Result<models::ShareServiceListResponse> ShareServiceList(const platform::Context&) {
    if (Error e = uci::LoadConfig("corvisk", true)) return platform::fail(e);
    std::vector<std::string> users;
    // User sections without a username are left out, so they show up under no share.
    for (const auto& s : corviskSections("user")) {
        if (auto name = uci::GetLast("corvisk", s, "username")) users.push_back(std::move(*name));
    }
    // A missing list counts as empty, so a share without ro, rw or proto is still listed.
    auto list = [](const std::string& section, const char* option) {
        return uci::Get("corvisk", section, option).value_or(std::vector<std::string>{});
    };
    models::ShareServiceListResponseResult r;
    for (const auto& s : corviskSections("share")) {
        models::ShareServiceInfo share;
        share.Name = uci::GetLast("corvisk", s, "name").value_or("");
        share.Path = uci::GetLast("corvisk", s, "path").value_or("");
        auto ro = list(s, "ro");
        auto rw = list(s, "rw");
        // Goes over the user sections, not the lists: each share shows every named user, with both
        // flags false for one without access, and a listed name that has no user section is not
        // shown. A user in both lists comes out as Rw only.
        for (const auto& user : users) {
            bool writes = holds(rw, user);
            share.Users.push_back({.Ro = !writes && holds(ro, user), .Rw = writes, .UserName = user});
        }
        auto proto = list(s, "proto");
        share.Samba = holds(proto, "samba");
        share.Webdav = holds(proto, "webdav");
        r.Services.push_back(std::move(share));
    }
    return models::ShareServiceListResponse{.Result = std::move(r)};
}

Error ShareServiceCreate(const platform::Context& ctx, platform::io::Reader& body) {
    return shareWrite<models::ShareServiceCreateRequest>(ctx, body, "corvisk", [&](const auto& req) -> Error {
        if (Error e = checkShare(req)) return e;
        // Checked within the turn, so two requests for the same new name cannot both pass.
        if (lastCorviskSection("share", "name", req.Name)) return Error("already exist");
        // Sections count from 0 and the new one goes last, so the count before the add is its
        // index: with two shares saved, the new one has index 2.
        const std::string section = "corvisk." + corviskSection("share", corviskSections("share").size());
        // The add has to run first, because the later lines address the section it makes.
        Lines lines = {"add corvisk share ", "set corvisk.@global[0].enabled=1", "set " + section + "=share"};
        addShareLines(lines, section, req, false);
        return runCorviskBatch(ctx, lines);
    });
}

Error ShareServiceUpdate(const platform::Context& ctx, platform::io::Reader& body) {
    return shareWrite<models::ShareServiceCreateRequest>(ctx, body, "corvisk", [&](const auto& req) -> Error {
        if (Error e = checkShare(req)) return e;
        auto index = findShare(req.Name);
        if (!index) return index.error();
        const std::string section = "corvisk." + corviskSection("share", *index);
        Lines lines = {"set " + section + "=share"};
        addShareLines(lines, section, req, true);
        return runCorviskBatch(ctx, lines);
    });
}

Error ShareServiceDelete(const platform::Context& ctx, platform::io::Reader& body) {
    return shareWrite<models::ShareServicDeleteRequest>(ctx, body, "corvisk", [&](const auto& req) -> Error {
        if (req.Name.empty()) return Error(kShareParamMissing);
        if (anyControlChar({req.Name})) return Error(kShareInvalidParams);
        // Deleting a section moves the later shares down by one, so an index is good for one write
        // only and is looked up afresh each time.
        auto index = findShare(req.Name);
        if (!index) return index.error();
        return runCorviskBatch(ctx, {"del corvisk." + corviskSection("share", *index), "commit corvisk"});
    });
}

}  // namespace service
