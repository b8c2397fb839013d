# make conformance-record: decodes every valid corpus file natively, checks each picture against
# giflib, and writes what was verified to tests/peers/conformance_record.tsv (commit it). The
# native peer test fails when the committed record differs from what giflib verifies; every
# build checks its own pictures against the record (tests/conformance).
.PHONY: conformance-record
conformance-record:
	cmake --preset native >/dev/null
	cmake --build --preset native -j$(JOBS) --target test_peers
	GIFDEC_WRITE_RECORD=$(CURDIR)/tests/peers/conformance_record.tsv \
	  build/native/tests/test_peers --gtest_filter=DecodeVsGiflib.EveryValidCorpusFile
