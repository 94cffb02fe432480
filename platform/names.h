#pragma once
#include <QLatin1StringView>

// The object names of the windows and of the frame's actions. Settings, wiring and tests find
// windows and actions by these exact texts, so they never change. Views over literals: nothing
// is built at start-up, and they pass wherever a QString, QStringView or QAnyStringView goes.
namespace platform::names {

// Windows: the frame and its child windows.
inline constexpr QLatin1StringView kMain{"Main"};
inline constexpr QLatin1StringView kBrowse{"Browse"};
inline constexpr QLatin1StringView kTool{"Tool"};
inline constexpr QLatin1StringView kHTMLBar{"HTMLBar"};
inline constexpr QLatin1StringView kOptions{"Options"};
inline constexpr QLatin1StringView kRecently{"Recently"};
inline constexpr QLatin1StringView kTagEntry{"TagEntry"};
inline constexpr QLatin1StringView kFinder{"Finder"};
inline constexpr QLatin1StringView kColor{"Color"};
inline constexpr QLatin1StringView kViewer{"Viewer"};
inline constexpr QLatin1StringView kVersion{"version"};
inline constexpr QLatin1StringView kRakuSerease{"RakuSerease"};
inline constexpr QLatin1StringView kJSEditer{"JSEditer"};
inline constexpr QLatin1StringView kCSSEditer{"CSSEditer"};

// Actions of the File menu.
inline constexpr QLatin1StringView kNewCreate{"New_Create"};
inline constexpr QLatin1StringView kHtmlNewCreate{"html_New_Create"};
inline constexpr QLatin1StringView kOpen{"Open"};
inline constexpr QLatin1StringView kSaveAttachment{"SaveAttachment"};
inline constexpr QLatin1StringView kSave{"Save"};
inline constexpr QLatin1StringView kRecent{"Recent"};
inline constexpr QLatin1StringView kPrintSet{"Print_Set"};
inline constexpr QLatin1StringView kPrint{"Print"};
inline constexpr QLatin1StringView kEnd{"End"};
// The File menu's encoding submenu: open again in an encoding, and what the next save writes.
inline constexpr QLatin1StringView kReopenShiftJis{"Reopen_ShiftJIS"};
inline constexpr QLatin1StringView kReopenUtf8{"Reopen_UTF8"};
inline constexpr QLatin1StringView kReopenEucJp{"Reopen_EUCJP"};
inline constexpr QLatin1StringView kReopenIso2022Jp{"Reopen_ISO2022JP"};
inline constexpr QLatin1StringView kReopenUtf16LE{"Reopen_UTF16LE"};
inline constexpr QLatin1StringView kReopenUtf16BE{"Reopen_UTF16BE"};
inline constexpr QLatin1StringView kSaveShiftJis{"Save_ShiftJIS"};
inline constexpr QLatin1StringView kSaveUtf8{"Save_UTF8"};
inline constexpr QLatin1StringView kSaveEucJp{"Save_EUCJP"};
inline constexpr QLatin1StringView kSaveIso2022Jp{"Save_ISO2022JP"};
inline constexpr QLatin1StringView kSaveUtf16LE{"Save_UTF16LE"};
inline constexpr QLatin1StringView kSaveUtf16BE{"Save_UTF16BE"};
inline constexpr QLatin1StringView kSaveBom{"Save_BOM"};
inline constexpr QLatin1StringView kSaveCrLf{"Save_CRLF"};
inline constexpr QLatin1StringView kSaveLf{"Save_LF"};
inline constexpr QLatin1StringView kSaveCr{"Save_CR"};

// Edit menu.
inline constexpr QLatin1StringView kUndo{"Undo"};
inline constexpr QLatin1StringView kRedo{"Redo"};
inline constexpr QLatin1StringView kCut{"Cut"};
inline constexpr QLatin1StringView kCopy{"Copy"};
inline constexpr QLatin1StringView kPaste{"Paste"};
inline constexpr QLatin1StringView kDelete{"Delete"};
inline constexpr QLatin1StringView kFind{"Find"};
inline constexpr QLatin1StringView kAllChoice{"All_Choice"};
inline constexpr QLatin1StringView kDate{"Date"};
inline constexpr QLatin1StringView kPartnerTag{"Partner_Tag"};

// View menu.
inline constexpr QLatin1StringView kToolbar{"Toolbar"};
inline constexpr QLatin1StringView kTagbar{"Tagbar"};
inline constexpr QLatin1StringView kBrowser{"Browser"};
inline constexpr QLatin1StringView kTopWindow{"Top_Window"};
inline constexpr QLatin1StringView kSplitPreview{"Split_Preview"};

// Text menu, its selection submenu.
inline constexpr QLatin1StringView kHiragana{"Hiragana"};
inline constexpr QLatin1StringView kKatakana{"Katakana"};
inline constexpr QLatin1StringView kHankaku{"Hankaku"};
inline constexpr QLatin1StringView kZenakaku{"Zenakaku"};
inline constexpr QLatin1StringView kOomoji{"Oomoji"};
inline constexpr QLatin1StringView kKomoji{"Komoji"};

// Option menu.
inline constexpr QLatin1StringView kRakurakuSerease{"Rakuraku_Serease"};
inline constexpr QLatin1StringView kJavaScriptEdit{"JavaScript_Edit"};
inline constexpr QLatin1StringView kCSSEdit{"CSS_Edit"};
inline constexpr QLatin1StringView kReadCSV{"ReadCSV"};
inline constexpr QLatin1StringView kSubOption{"Sub_Option"};

// The menu bar's own item.
inline constexpr QLatin1StringView kVersionInfo{"Version_Info"};

// Only on the toolbar.
inline constexpr QLatin1StringView kPreview{"Preview"};

// Only on the palette's window buttons (the tag entry's is also its window's show action).
inline constexpr QLatin1StringView kShowTagEntry{"ShowTagEntry"};
inline constexpr QLatin1StringView kShowColor{"ShowColor"};
inline constexpr QLatin1StringView kShowViewer{"ShowViewer"};

// Every name above, for the checks that each one is unique and used; a new name goes here too.
inline constexpr QLatin1StringView kWindows[] = {
    kMain, kBrowse, kTool, kHTMLBar, kOptions, kRecently, kTagEntry,
    kFinder, kColor, kViewer, kVersion, kRakuSerease, kJSEditer, kCSSEditer,
};
inline constexpr QLatin1StringView kActions[] = {
    kNewCreate, kHtmlNewCreate, kOpen, kSaveAttachment, kSave, kRecent, kPrintSet, kPrint, kEnd,
    kReopenShiftJis, kReopenUtf8, kReopenEucJp, kReopenIso2022Jp, kReopenUtf16LE, kReopenUtf16BE,
    kSaveShiftJis, kSaveUtf8, kSaveEucJp, kSaveIso2022Jp, kSaveUtf16LE, kSaveUtf16BE, kSaveBom,
    kSaveCrLf, kSaveLf, kSaveCr,
    kUndo, kRedo, kCut, kCopy, kPaste, kDelete, kFind, kAllChoice, kDate, kPartnerTag,
    kToolbar, kTagbar, kBrowser, kTopWindow, kSplitPreview,
    kHiragana, kKatakana, kHankaku, kZenakaku, kOomoji, kKomoji,
    kRakurakuSerease, kJavaScriptEdit, kCSSEdit, kReadCSV, kSubOption,
    kVersionInfo, kPreview, kShowTagEntry, kShowColor, kShowViewer,
};

} // namespace platform::names
