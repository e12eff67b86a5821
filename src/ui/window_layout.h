// The window's layout and texts, shared by the Win32 and the Qt window.
// Positions are pixels from the top-left of the client area of the holder;
// sizes are outer sizes.
#pragma once

namespace chenglan::layout {

struct Rect {
  int left, top, width, height;
};

inline constexpr int kWindowWidth = 607;  // frame and caption bar included
inline constexpr int kWindowHeight = 372;
inline constexpr char kWindowCaption[] = "澄岚去重v1.0 文本去重复行";

// Held by the window.
inline constexpr Rect kNoteBox{0, 0, 472, 104};        // 编辑框1
inline constexpr Rect kOpenButton{0, 104, 272, 120};   // 按钮1
inline constexpr Rect kModeGroup{288, 112, 152, 100};  // 分组框1
// Held by the group box.
inline constexpr Rect kMode1Radio{16, 24, 80, 24};  // 单选框_方式1
inline constexpr Rect kMode2Radio{16, 56, 80, 24};  // 单选框_方式2

inline constexpr char kNoteText[] =
    "部分算法来自网络\r\n此算法仍有部分优化空间 包括改成多线程 部分操作改成汇编优化等等";
inline constexpr char kOpenButtonText[] = "打开文件";
inline constexpr char kModeGroupText[] = "去重成员删除方式";
inline constexpr char kMode1Text[] = "方式1";
inline constexpr char kMode2Text[] = "方式2";

// The job's open-file dialog.
inline constexpr char kOpenDialogTitle[] = "打开要去重的文件";
inline constexpr char kOpenDialogFilter[] = "*.*";

}  // namespace chenglan::layout
