// The standard controls: window classes every program has without registering them ("Edit",
// and the button, static, combo box, tooltip ... as they come). Each control is one file in this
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
void RegisterEditClass();
void RegisterVideoViewClass();
void RegisterRichEditClass();

}  // namespace plat::ui::controls
