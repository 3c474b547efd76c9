// What the page asks smartctl and the system log for: a self-test started, a log, the
// attributes or the full report of one disk, and smartd's log lines.
#pragma once

#include "models/smart.h"
#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"

namespace service {

// A refused start (smartctl fails while a test runs) is still a success reply, with
// smartctl's output after "磁盘测试正在运行".
platform::Result<models::SmartTestResponse> SmartPostTest(const platform::Context& ctx, platform::io::Reader& body);

// smartctl's output as it is; a non-zero status (smartctl's warnings too) fails with
// "smart获取测试结果失败".
platform::Result<models::SmartTestResultResponse> SmartPostTestResult(const platform::Context& ctx,
                                                                      platform::io::Reader& body);
platform::Result<models::SmartAttributeResultResponse> SmartPostAttributeResult(const platform::Context& ctx,
                                                                                platform::io::Reader& body);
platform::Result<models::SmartExtendResultResponse> SmartPostExtendResult(const platform::Context& ctx,
                                                                          platform::io::Reader& body);

// smartd's lines of the system log, without line feeds at either end.
platform::Result<models::SmartLogResponse> SmartGetLog(const platform::Context& ctx);

}  // namespace service
