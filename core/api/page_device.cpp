/*
 * Answers the device queries as a chain: getDeviceStr takes its text from DeviceIdentity,
 * getDeviceId digests that text, and getHXDeviceId digests the result joined with the application
 * title. getHXDeviceInfo gathers all three with fixed and system values into one JSON record,
 * returned bare and not in an envelope.
 */
#include "core/api/page_api.h"
#include "core/system/device_identity.h"
#include "core/system/program_version.h"
#include "core/system/system_info.h"

namespace kavrin {

std::string PageApi::getDeviceStr() const {
    return m_device.deviceString();
}

std::string PageApi::getDeviceId() const {
    return lowerDigest(getDeviceStr());
}

std::string PageApi::getHXDeviceId() const {
    // The digest covers the device id, an underscore and the title in that order, so changing the
    // title changes this identifier but not getDeviceId.
    return lowerDigest(getDeviceId() + "_" + kApplicationTitle);
}

std::string PageApi::getHXDeviceInfo(const std::string& data) const {
    const std::string title = kApplicationTitle;
    Json record = Json::object();
    record["_data"] = parseJsonOrNull(data);
    record["supportSyncMethod"] = true;
    record["useWKWebView"] = false;
    record["jailbreak"] = false;
    record["channel"] = "PC Desktop";
    record["debug"] = false;
    record["appParam"] = "";
    record["appId"] = title + "_PC_Client";
    const std::string version = programVersion();
    // One version text fills three members, so they cannot differ within a record.
    record["developVersion"] = version;
    record["version"] = version;
    record["appVersion"] = version;
    record["appName"] = title;
    record["systemType"] = "pc";
    record["systemVersion"] = getOSVersion();
    record["deviceId"] = getDeviceId();
    record["deviceModel"] = "pc";
    record["deviceName"] = computerName();
    record["uiMode"] = "pc";
    record["apptype"] = "3";
    record["operator"] = "PC Network";
    record["iOS7StatusBarAppearance"] = false;
    record["statusBarAppearance"] = true;
    // Nothing is kept between the identifier members: getDeviceStr runs once for deviceId, once
    // inside this call and once more for deviceToken.
    record["hxdeviceid"] = getHXDeviceId();
    record["deviceToken"] = getDeviceStr();
    return toJsonText(record);
}

}  // namespace kavrin
