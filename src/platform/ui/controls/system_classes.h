// The standard controls: window classes every program has without registering them ("Button",
// "Static", "Edit", "ComboBox" with its list "ComboLBox", "tooltips_class32", the video view). Each control is one file in this
// folder that registers its class with plat::ui::detail::RegisterSystemClass; the table in
// system_classes.cpp lists them.
//
// Which thread calls: the UI thread.
#pragma once

namespace plat::ui::controls {

// Registers every standard control once (the first time a class name is looked up and not found
// among the program's own classes).
void EnsureSystemClasses();

// The controls' own registrations (one per control file).
void RegisterButtonClass();
void RegisterStaticClass();
void RegisterEditClass();
void RegisterComboBoxClass();
void RegisterTooltipClass();
void RegisterVideoViewClass();
void RegisterRichEditClass();
void RegisterTrackbarClass();
void RegisterUpDownClass();
void RegisterProgressClass();
void RegisterHotKeyClass();
void RegisterIpAddressClass();
void RegisterHeaderClass();
void RegisterListViewClass();
void RegisterTreeViewClass();

}  // namespace plat::ui::controls
