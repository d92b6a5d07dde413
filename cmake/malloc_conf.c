/* Settings of jemalloc, the allocator the programs are linked with, read when
   it starts (MALLOC_CONF in the environment overrides them). Reading a large
   schema builds many small objects at once: backing the heap with transparent
   huge pages (where the kernel grants them on request) spares the kernel a
   page fault per 4 KB of fresh memory, the largest single cost of reading.
   Slabs of 16 pages for the small size classes make the allocator's slow path
   (a fresh slab) rare: objects of a few hundred bytes otherwise take a new
   slab every 16 or so. */
const char* malloc_conf = "thp:always,metadata_thp:auto,slab_sizes:1-4096:16";
