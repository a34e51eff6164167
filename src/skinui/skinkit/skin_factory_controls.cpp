#include "skinui/skinkit/skin_factory.h"

namespace SkinKit {

CreatedControl CreatePushButton(const SkinControlRecord&, CSkinBaseWnd*, const SkinBackgrounds&) { return {}; }
CreatedControl CreateCheckBox(const SkinControlRecord&, CSkinBaseWnd*, const SkinBackgrounds&) { return {}; }
CreatedControl CreateRadioButton(const SkinControlRecord&, CSkinBaseWnd*, const SkinBackgrounds&) { return {}; }
CreatedControl CreateEdit(const SkinControlRecord&, CSkinBaseWnd*, const SkinBackgrounds&) { return {}; }
CreatedControl CreateComboBox(const SkinControlRecord&, CSkinBaseWnd*, const SkinBackgrounds&) { return {}; }
CreatedControl CreateStatic(const SkinControlRecord&, CSkinBaseWnd*, const SkinBackgrounds&) { return {}; }

}  // namespace SkinKit
