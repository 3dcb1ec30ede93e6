#pragma once

class TImageList;

// Appends the module's 31 tool pictures (36 x 34 pixels) to an image list, so
// that index n is picture n: 0 delete, 1 verify, 2 cancel verification,
// 3 close, 8 edit, 15 new, 17 view and find, 20 refresh, and the others the
// owner's tool bars use. The list takes the pictures' size.
void LoadToolImages(TImageList* images);
