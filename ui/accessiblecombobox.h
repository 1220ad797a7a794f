#pragma once

// Combo boxes as screen readers hear them. Qt names a combo box on Linux by
// its current value ("px", "solid") and not by its label; installed once,
// this gives every QComboBox its accessible name (or its buddy label's text)
// as name and keeps the value as value.
namespace AccessibleComboBox {
void install();
}
