# make install PREFIX=DIR (default /usr/local): a Release build of what is installed, and
# nothing else (no test, no benchmark): the shared and static library, the C++ host layer,
# gifdec, gifplay and the manual pages, installed under $(DESTDIR)$(PREFIX). The files are
# built for PREFIX (the .pc files and the CMake package find their prefix from their own place,
# so the staged tree can be moved); DESTDIR, as packagers expect, only stages them elsewhere.
# make install-strip: the same, stripped (cmake --install --strip, the archives' debug
# sections included). INSTALL_BUILD is the build folder.
PREFIX ?= /usr/local
DESTDIR ?=
INSTALL_BUILD ?= build/install
INSTALL_TARGETS := gif_dec gif_dec_static gif_dec_host gifdec gifplay

.PHONY: install install-strip install-build
install-build:
	cmake -S . -B $(INSTALL_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	cmake --build $(INSTALL_BUILD) -j$(JOBS) --target $(INSTALL_TARGETS)

install: install-build
	DESTDIR="$(DESTDIR)" cmake --install $(INSTALL_BUILD)

install-strip: install-build
	DESTDIR="$(DESTDIR)" cmake --install $(INSTALL_BUILD) --strip
