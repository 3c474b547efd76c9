/*
 * Runs smartctl or logread for one request and wraps the printed text in a reply. The four POST
 * handlers decode the body, check its values with the functions of smart_params, and only then
 * build a command. The three that read reports share one helper, which turns a failed run into a
 * fixed message. Starting a test does without that helper, because the output of a failed start is
 * part of its reply.
 */
#include "service/storage/smart_outputs.h"

#include <string>
#include <vector>

#include "platform/exec/exec.h"
#include "service/core/request_body.h"
#include "service/storage/smart_params.h"
#include "utils/trim.h"

namespace service {
namespace {

using platform::fail;

models::SmartTextResponse text(std::string result) {
    return models::SmartTextResponse{.Result = models::SmartTextResult{std::move(result)}};
}

platform::exec::Output smartctl(const platform::Context& ctx, const char* option, const std::string& value,
                                const std::string& devicePath) {
    // The option's value is added only when there is one, since an empty string would still count
    // as an argument of its own. With "selftest" the list is smartctl, -l, selftest, /dev/sda;
    // without a value it is smartctl, -A, /dev/sda.
    std::vector<std::string> argv{"smartctl", option};
    if (!value.empty()) argv.push_back(value);
    argv.push_back(devicePath);
    return platform::exec::run(ctx, platform::exec::Command::args(std::move(argv)));
}

// The raw output of smartctl OPTION [VALUE] DEVICE.
platform::Result<models::SmartTextResponse> report(const platform::Context& ctx, const char* option,
                                                   const std::string& value, const std::string& devicePath) {
    auto r = smartctl(ctx, option, value, devicePath);
    if (r.error) return fail("smart获取测试结果失败");
    return text(std::move(r.out));
}

}  // namespace

platform::Result<models::SmartTestResponse> SmartPostTest(const platform::Context& ctx, platform::io::Reader& body) {
    models::SmartTestRequest req;
    if (platform::Error e = getBody(req, body)) return fail(e);
    // Must stay ahead of the run: smartctl() puts both strings into the argument list as they
    // come.
    if (!validSmartDevicePath(req.DevicePath) || !validSmartTestType(req.Type)) return fail(kSmartInvalidParams);
    auto r = smartctl(ctx, "-t", req.Type, req.DevicePath);
    // Both branches give a success reply, so a client can tell them apart only by the words of the
    // text.
    if (r.error) return text("磁盘测试正在运行\n" + r.out);
    return text("磁盘检测运行成功");
}

platform::Result<models::SmartTestResultResponse> SmartPostTestResult(const platform::Context& ctx,
                                                                      platform::io::Reader& body) {
    models::SmartTestResultRequest req;
    if (platform::Error e = getBody(req, body)) return fail(e);
    if (!validSmartDevicePath(req.DevicePath) || !validSmartLogType(req.Type)) return fail(kSmartInvalidParams);
    return report(ctx, "-l", req.Type, req.DevicePath);
}

platform::Result<models::SmartAttributeResultResponse> SmartPostAttributeResult(const platform::Context& ctx,
                                                                                platform::io::Reader& body) {
    models::SmartAttributeResultRequest req;
    if (platform::Error e = getBody(req, body)) return fail(e);
    if (!validSmartDevicePath(req.DevicePath)) return fail(kSmartInvalidParams);
    // The empty value is left out by smartctl(), so the command is `smartctl -A DEVICE`.
    return report(ctx, "-A", {}, req.DevicePath);
}

platform::Result<models::SmartExtendResultResponse> SmartPostExtendResult(const platform::Context& ctx,
                                                                          platform::io::Reader& body) {
    models::SmartExtendResultRequest req;
    if (platform::Error e = getBody(req, body)) return fail(e);
    if (!validSmartDevicePath(req.DevicePath)) return fail(kSmartInvalidParams);
    return report(ctx, "-a", {}, req.DevicePath);
}

platform::Result<models::SmartLogResponse> SmartGetLog(const platform::Context& ctx) {
    // logread does the filtering itself through -e, so no pipe to another tool is needed and the
    // status checked below is logread's own.
    auto r = platform::exec::run(ctx, platform::exec::Command::args({"logread", "-e", "smartd"}));
    if (r.error) return fail("获取smart log失败");
    return text(std::string(utils::trimByte(r.out, '\n')));
}

}  // namespace service
