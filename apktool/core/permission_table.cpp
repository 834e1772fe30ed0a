/*
 * Translates Android permission names into Chinese descriptions from a constant table.
 * DescribePermissions walks the names it is given and searches the table for each one, while
 * PermissionAt gives direct access by position. Nothing changes the table after it is built, so
 * both functions can be called at any time and in any order.
 */
#include "apktool/core/permission_table.h"

#include <array>

namespace {

// Joins the prefix and the name into one wide literal at compile time, so name must be a string
// literal and not a variable. Rows whose permission lies outside "android.permission." are written
// in full instead, such as the browser's bookmark permissions and the alarm permission. The macro
// is undefined after the table to keep its short name from reaching other code.
#define P(name) L"android.permission." name

// The row count and kPermissionRows must change together. A row too many does not compile, but a
// row too few compiles and leaves a last row with null pointers, which the comparison in
// DescribePermissions must not meet. The order is only roughly alphabetical (CWJ_GROUP stands
// before CELL_PHONE_MASTER_EX), so a binary search would miss rows. PermissionAt exposes the
// positions, so inserting a row in the middle shifts the index of those after it.
const std::array<PermissionRow, kPermissionRows> kRows = {{
    {P("ACCESS_CHECKIN_PROPERTIES"), L"允许读写访问签入数据库中的属性表"},
    {P("ACCESS_COARSE_LOCATION"),
     L"通过WiFi或移动基站的方式获取用户粗略的经纬度信息，定位精度大概误差在30~1500米"},
    {P("ACCESS_FINE_LOCATION"), L"通过GPS芯片接收卫星的定位信息，定位精度达10米以内"},
    {P("ACCESS_LOCATION_EXTRA_COMMANDS"), L"允许程序访问额外的定位提供者指令"},
    {P("ACCESS_MOCK_LOCATION"), L"允许程序创建模拟位置用于测试"},
    {P("ACCESS_NETWORK_STATE"), L"获取网络信息状态，如当前的网络连接是否有效"},
    {P("ACCESS_SURFACE_FLINGER"), L"允许程序使用SurfaceFlinger底层特性"},
    {P("ACCESS_WIFI_STATE"), L"获取当前WiFi接入的状态以及WLAN热点的信息"},
    {P("ACCOUNT_MANAGER"), L"允许程序获取账户验证信息，主要为GMail账户信息"},
    {P("AUTHENTICATE_ACCOUNTS"), L"允许程序作为账户管理器的身份验证者"},
    {P("BATTERY_STATS"), L"获取电池电量统计信息"},
    {P("BIND_APPWIDGET"), L"允许程序告诉桌面小部件可以访问哪些程序的数据"},
    {P("BIND_DEVICE_ADMIN"), L"请求系统管理员接收者，只有系统才能使用"},
    {P("BIND_INPUT_METHOD"), L"请求输入法服务的绑定，只有系统才能使用"},
    {P("BIND_REMOTEVIEWS"), L"必须通过远程视图服务绑定，只有系统才能使用"},
    {P("BIND_WALLPAPER"), L"必须通过壁纸服务绑定，只有系统才能使用"},
    {P("BLUETOOTH"), L"允许程序连接配对过的蓝牙设备"},
    {P("BLUETOOTH_ADMIN"), L"允许程序发现和配对新的蓝牙设备"},
    {P("BRICK"), L"能够禁用手机，非常危险，顾名思义就是让手机变成砖头"},
    {P("BROADCAST_PACKAGE_REMOVED"), L"允许程序广播一个提示消息在一个应用程序包已经移除后"},
    {P("BROADCAST_SMS"), L"允许程序广播收到短信的提醒"},
    {P("BROADCAST_STICKY"), L"允许程序广播常驻消息，可能消耗手机内存"},
    {P("BROADCAST_WAP_PUSH"), L"允许程序广播收到WAP PUSH的提醒"},
    {P("CALL_PHONE"), L"允许程序直接拨打电话，不经过拨号界面确认，可能产生通话费用"},
    {P("CALL_PRIVILEGED"), L"允许程序拨打任何号码，包括紧急号码，不经过拨号界面确认"},
    {P("CAMERA"), L"允许程序访问摄像头进行拍照"},
    {P("CHANGE_COMPONENT_ENABLED_STATE"), L"允许程序改变组件是否启用的状态"},
    {P("CHANGE_CONFIGURATION"), L"允许程序修改当前设置，如本地化语言"},
    {P("CHANGE_NETWORK_STATE"), L"允许程序改变网络的连接状态"},
    {P("CHANGE_WIFI_MULTICAST_STATE"), L"允许程序进入WiFi的多播模式"},
    {P("CHANGE_WIFI_STATE"), L"允许程序改变WiFi的连接状态"},
    {P("CLEAR_APP_CACHE"), L"允许程序清除手机上所有已安装程序的缓存"},
    {P("CLEAR_APP_USER_DATA"), L"允许程序清除用户数据"},
    {P("CWJ_GROUP"), L"允许程序访问CWJ组的资源"},
    {P("CELL_PHONE_MASTER_EX"), L"允许程序使用手机管家的扩展功能"},
    {P("CONTROL_LOCATION_UPDATES"), L"允许程序启用或禁止来自无线模块的位置更新"},
    {P("DELETE_CACHE_FILES"), L"允许程序删除缓存文件"},
    {P("DELETE_PACKAGES"), L"允许程序卸载其它应用程序"},
    {P("DEVICE_POWER"), L"允许程序访问底层电源管理"},
    {P("DIAGNOSTIC"), L"允许程序读写诊断资源"},
    {P("DISABLE_KEYGUARD"), L"允许程序禁用键盘锁"},
    {P("DUMP"), L"允许程序获取系统服务的转储信息"},
    {P("EXPAND_STATUS_BAR"), L"允许程序展开或收起状态栏"},
    {P("FACTORY_TEST"), L"允许程序以出厂测试模式运行"},
    {P("FLASHLIGHT"), L"允许程序访问闪光灯"},
    {P("FORCE_BACK"), L"允许程序强制使用返回操作，无论当前界面是什么"},
    {P("GET_ACCOUNTS"), L"允许程序访问手机上的账户列表"},
    {P("GET_PACKAGE_SIZE"), L"允许程序获取应用程序占用的空间"},
    {P("GET_TASKS"), L"允许程序获取当前或最近运行的应用"},
    {P("GLOBAL_SEARCH"), L"允许程序使用全局搜索功能"},
    {P("HARDWARE_TEST"), L"允许程序访问硬件进行测试"},
    {P("INJECT_EVENTS"), L"允许程序截获用户的按键和触摸事件"},
    {P("INSTALL_LOCATION_PROVIDER"), L"允许程序安装定位提供者"},
    {P("INSTALL_PACKAGES"), L"允许程序安装其它应用程序"},
    {P("INTERNAL_SYSTEM_WINDOW"), L"允许程序打开系统内部窗口"},
    {P("INTERNET"), L"访问网络连接，可能产生GPRS流量"},
    {P("KILL_BACKGROUND_PROCESSES"), L"允许程序结束其它程序的后台进程"},
    {P("MANAGE_ACCOUNTS"), L"允许程序管理账户列表，如添加和删除账户"},
    {P("MANAGE_APP_TOKENS"), L"允许程序管理窗口的令牌"},
    {P("MTWEAK_USER"), L"允许程序使用高级用户设置"},
    {P("MTWEAK_FORUM"), L"允许程序访问社区功能"},
    {P("MASTER_CLEAR"), L"允许程序恢复出厂设置，清除手机上的全部数据"},
    {P("MODIFY_AUDIO_SETTINGS"), L"允许程序修改声音设置"},
    {P("MODIFY_PHONE_STATE"), L"允许程序修改电话状态，如飞行模式"},
    {P("MOUNT_FORMAT_FILESYSTEMS"), L"允许程序格式化可移动存储卡"},
    {P("MOUNT_UNMOUNT_FILESYSTEMS"), L"允许程序挂载或卸载可移动存储卡"},
    {P("NFC"), L"允许程序通过NFC近场通讯交换数据"},
    {P("PERSISTENT_ACTIVITY"), L"允许程序常驻内存，可能减少手机可用内存"},
    {P("PROCESS_OUTGOING_CALLS"), L"允许程序监视、修改或放弃拨出的电话"},
    {P("READ_CALENDAR"), L"允许程序读取用户的日程信息"},
    {P("READ_CONTACTS"), L"允许程序读取联系人通讯录信息"},
    {P("READ_FRAME_BUFFER"), L"允许程序截取屏幕画面"},
    {L"com.android.browser.permission.READ_HISTORY_BOOKMARKS",
     L"允许程序读取浏览器的历史记录和书签"},
    {P("READ_INPUT_STATE"), L"允许程序读取当前按键的状态"},
    {P("READ_LOGS"), L"允许程序读取系统的日志文件"},
    {P("READ_PHONE_STATE"), L"允许程序读取手机状态，如本机号码和通话状态"},
    {P("READ_SMS"), L"允许程序读取短信内容"},
    {P("READ_SYNC_SETTINGS"), L"允许程序读取同步设置"},
    {P("READ_SYNC_STATS"), L"允许程序读取同步状态"},
    {P("REBOOT"), L"允许程序重新启动手机"},
    {P("RECEIVE_BOOT_COMPLETED"), L"允许程序开机后自动运行"},
    {P("RECEIVE_MMS"), L"允许程序接收和处理彩信"},
    {P("RECEIVE_SMS"), L"允许程序接收和处理短信"},
    {P("RECEIVE_WAP_PUSH"), L"允许程序接收WAP PUSH信息"},
    {P("RECORD_AUDIO"), L"允许程序使用麦克风录音"},
    {P("REORDER_TASKS"), L"允许程序改变任务的前后顺序"},
    {P("RESTART_PACKAGES"), L"允许程序结束其它程序的运行"},
    {P("SEND_SMS"), L"允许程序发送短信，可能产生短信费用"},
    {P("SET_ACTIVITY_WATCHER"), L"允许程序监视和控制程序的启动"},
    {L"com.android.alarm.permission.SET_ALARM", L"允许程序设置闹铃提醒"},
    {P("SET_ALWAYS_FINISH"), L"允许程序设置程序在后台时是否总是退出"},
    {P("SET_ANIMATION_SCALE"), L"允许程序设置全局动画的缩放"},
    {P("SET_DEBUG_APP"), L"允许程序设置调试程序"},
    {P("SET_ORIENTATION"), L"允许程序设置屏幕方向"},
    {P("SET_PREFERRED_APPLICATIONS"), L"允许程序设置默认的应用程序"},
    {P("SET_PROCESS_LIMIT"), L"允许程序设置最大运行进程数"},
    {P("SET_TIME"), L"允许程序设置系统时间"},
    {P("SET_TIME_ZONE"), L"允许程序设置系统时区"},
    {P("SET_WALLPAPER"), L"允许程序设置手机壁纸"},
    {P("SET_WALLPAPER_HINTS"), L"允许程序设置壁纸的建议尺寸"},
    {P("SIGNAL_PERSISTENT_PROCESSES"), L"允许程序向所有常驻进程发送信号"},
    {P("STATUS_BAR"), L"允许程序打开、关闭或禁用状态栏"},
    {P("SUBSCRIBED_FEEDS_READ"), L"允许程序读取订阅的内容"},
    {P("SUBSCRIBED_FEEDS_WRITE"), L"允许程序写入或修改订阅的内容"},
    {P("SYSTEM_ALERT_WINDOW"), L"允许程序显示系统窗口，如悬浮窗"},
    {P("UPDATE_DEVICE_STATS"), L"允许程序更新设备状态"},
    {P("USE_CREDENTIALS"), L"允许程序向账户管理器请求验证凭据"},
    {P("USE_SIP"), L"允许程序使用SIP网络电话服务"},
    {P("VIBRATE"), L"允许程序使用手机振动"},
    {P("WAKE_LOCK"), L"允许程序在手机屏幕关闭后继续在后台运行"},
    {P("WRITE_APN_SETTINGS"), L"允许程序修改接入点设置"},
    {P("WRITE_CALENDAR"), L"允许程序写入用户的日程信息"},
    {P("WRITE_CONTACTS"), L"允许程序写入或修改联系人通讯录信息"},
    {P("WRITE_EXTERNAL_STORAGE"), L"允许程序写入外部存储，如SD卡上写文件"},
    {P("WRITE_GSERVICES"), L"允许程序修改Google服务地图"},
    {L"com.android.browser.permission.WRITE_HISTORY_BOOKMARKS",
     L"允许程序写入浏览器的历史记录和书签"},
    {P("WRITE_SECURE_SETTINGS"), L"允许程序读写系统的安全设置"},
    {P("WRITE_SETTINGS"), L"允许程序读写系统设置"},
    {P("WRITE_SMS"), L"允许程序写入或修改短信"},
    {P("WRITE_SYNC_SETTINGS"), L"允许程序修改同步设置"},
}};

#undef P

}  // namespace

// The index is checked: 119 gives the last row, and 120 throws std::out_of_range. The reference
// points into the constant table and stays valid until the program ends.
const PermissionRow& PermissionAt(std::size_t index) {
    return kRows.at(index);
}

// The result can be shorter than names, because unknown and empty names leave no placeholder; its
// positions therefore do not match those of names. A name given twice is described twice. For NFC,
// an unknown name and NFC again, with full names, the result holds the NFC description two times.
std::vector<std::wstring> DescribePermissions(const std::vector<std::wstring>& names) {
    std::vector<std::wstring> descriptions;
    for (const std::wstring& name : names) {
        if (name.empty()) {
            continue;
        }
        for (const PermissionRow& row : kRows) {
            // This compares the characters of the whole name, not the pointers, and case counts.
            // "android.permission.BLUETOOTH" therefore does not match the BLUETOOTH_ADMIN row, and
            // a bare "BLUETOOTH" matches nothing.
            if (name == row.name) {
                descriptions.emplace_back(row.description);
                // One description per name is enough, so the search ends at the first match.
                break;
            }
        }
    }
    return descriptions;
}
