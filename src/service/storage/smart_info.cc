/*
 * Reads one disk's SMART state by running smartctl and walking its text line by line.
 * parseSmartOutput tracks which section it is in and extracts a key and value, and apply stores
 * those it knows. Fields that smartctl did not report keep their initial values.
 */
#include "service/storage/smart_info.h"

#include <re2/re2.h>

#include "platform/quote.h"
#include "service/storage/output_text.h"
#include "service/storage/parted_info.h"
#include "utils/batch.h"
#include "utils/trim.h"

namespace service {
namespace {

// Takes keys of both forms: the labels of "key: value" lines and the numeric id of an attribute
// row, such as "194". Other keys are ignored.
void apply(models::SmartInfo& info, std::string_view key, const std::string& value) {
    static const RE2 kDigits("(\\d+)");
    if (key == "Power mode is" || key == "Power mode was") {
        // Only the first word is kept: "ACTIVE or IDLE" gives "ACTIVE".
        info.Status = value.substr(0, value.find_first_of(" \t"));
    } else if (key == "Serial Number") {
        info.Serial = value;
    } else if (key == "Rotation Rate") {
        info.RotaRate = value;
    } else if (key == "SATA Version is") {
        info.SataVer = value;
    } else if (key == "NVMe Version") {
        info.NvmeVer = value;
    } else if (key == "194" || key == "Temperature") {
        std::string digits;
        // Takes the first run of digits, so "36 Celsius" becomes "36°C"; a value without digits
        // leaves Temp alone.
        if (RE2::PartialMatch(value, kDigits, &digits)) info.Temp = digits + "°C";
    }
}

}  // namespace

void parseSmartOutput(std::string_view out, models::SmartInfo& info) {
    static const RE2 kHeader("^=== START OF (.*) SECTION ===");
    static const RE2 kKeyValue("^(.+?):\\s+(.+)");
    static const RE2 kAttribute(
        "^([0-9 ]+)\\s+[^ ]+\\s+[POSRCK-]+\\s+[0-9-]+\\s+[0-9-]+\\s+[0-9-]+\\s+[0-9-]+\\s+([0-9-]+)");
    static const RE2 kHealth(".+overall-health.+: (.+)");
    enum { none, information, data } state = none;
    forEachLine(out, [&](std::string_view line) {
        std::string key, value, section;
        switch (state) {
            case none:
                if (RE2::PartialMatch(line, kHeader, &section)) {
                    if (section.find("INFORMATION") != std::string::npos)
                        state = information;
                    else if (section.find("SMART DATA") != std::string::npos)
                        state = data;
                }
                return true;
            case information:
                // The first line that is not "key: value", such as the blank one after the
                // section, ends it. Only from none is the next header recognised.
                if (!RE2::PartialMatch(line, kKeyValue, &key, &value)) {
                    state = none;
                    return true;
                }
                break;
            case data:
                // NVMe disks print their data as "key: value" lines, others as a table. The choice
                // relies on the information section having come first and set NvmeVer. The row
                // "194 Temperature_Celsius -O---K 064 050 000 - 36" gives key "194" and value
                // "36".
                if (!info.NvmeVer.empty())
                    RE2::PartialMatch(line, kKeyValue, &key, &value);
                else
                    RE2::PartialMatch(line, kAttribute, &key, &value);
                // The first verdict found is kept.
                if (info.Health.empty()) RE2::PartialMatch(line, kHealth, &info.Health);
                break;
        }
        // A line that matched nothing leaves key empty. Ids are padded to line up, hence the trim.
        if (!key.empty()) apply(info, utils::trimByte(key, ' '), value);
        return true;
    });
}

models::SmartInfo getSmartInfo(const platform::Context& ctx, const std::string& name) {
    auto disk = getPartedInfo(ctx, name, false);
    models::SmartInfo info{.Model = disk.VenderModel, .Name = disk.Name, .Path = disk.Path, .SizeStr = disk.Size};
    // A sleeping disk is not woken: smartctl then prints no sections, whatever its status.
    auto out =
        utils::BatchOutput(ctx, {"smartctl -H -A -i -n standby -f brief " + platform::shellQuote("/dev/" + name)}, 0)
            .first;
    // Parsed whatever the command's error: smartctl's exit status is a bit mask that can be
    // nonzero beside a full report.
    parseSmartOutput(out, info);
    return info;
}

}  // namespace service
