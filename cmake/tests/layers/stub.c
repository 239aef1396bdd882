/* Defines one integer, zero at start, and nothing else. */
int bl_layer_stub;
