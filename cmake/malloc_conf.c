/* Settings of jemalloc, the allocator the programs are linked with, read when
   it starts (MALLOC_CONF in the environment overrides them). Reading a large
   schema builds many small objects at once: backing the heap with transparent
   huge pages (where the kernel grants them on request) spares the kernel a
   page fault per 4 KB of fresh memory, the largest single cost of reading. */
const char* malloc_conf = "thp:always,metadata_thp:auto";
