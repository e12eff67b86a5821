// The program's own texts, byte for byte. Written in UTF-8; the Windows build
// stores them as GBK (-fexec-charset=GBK), the code page its users run.
#pragma once

namespace chenglan::messages {

// Progress lines of a run.
inline constexpr char kDirectory[] = "目录";
inline constexpr char kSorted[] = "排序完毕";
inline constexpr char kToDeletePrefix[] = ",共要删除";
inline constexpr char kToDeleteSuffix[] = "个成员";
inline constexpr char kDeleted[] = "删除完毕";
inline constexpr char kFilePath[] = "文件路径";
inline constexpr char kFinished[] = "去除完毕";
// An other list named as it is read (the companion's; the windows name none).
inline constexpr char kExceptList[] = "排除列表";
inline constexpr char kIntersectList[] = "交集列表";
// Failures: nothing is reported as done that failed.
inline constexpr char kReadFailed[] = "读取失败";
inline constexpr char kWriteFailed[] = "写入失败";
inline constexpr char kOutOfMemory[] = "内存不足";

// The output is the input's full name with this appended.
inline constexpr char kOutputSuffix[] = "_已去除重复完毕.txt";

// The time stamp of a progress line.
inline constexpr char kDay[] = "日";
inline constexpr char kHour[] = "时";
inline constexpr char kMinute[] = "分";
inline constexpr char kSecond[] = "秒";

// Colour numbers of the progress lines.
inline constexpr int kColourProgress = 11;  // bright green
inline constexpr int kColourFailure = 10;   // bright red

}  // namespace chenglan::messages
