/*
 * gif_dec.h - the compatible path of the public interface: the header itself, and its manual,
 * is lib_gif_dec_arm11_elinux/gif_dec.h.
 */
#include "lib_gif_dec_arm11_elinux/gif_dec.h"
