#pragma once
// Whether an edit dialog creates a record or changes the one at a given position.

namespace sonavell {

enum class EditMode { add, modify };

} // namespace sonavell
