# The fuzz targets, one per reader of outside data: fuzz/targets/<name>.cpp, seeded from
# fuzz/corpus/<name>/, with the inputs of crashes found earlier in fuzz/regressions/<name>/.
# A new target is its source file and one line here.
set(DROVENKEL_FUZZ_TARGETS
  apfs_snapshots
  appcast
  autostart_entry
  backup_status
  backup_tools
  browser_chromium
  browser_gecko
  capped_json
  cleanup_records
  diagnostics
  feature_print_cache
  hash_cache
  history
  image_print
  knowledge_pack
  mount_table
  property_list
  scan_cache
  search_index
  settings
  software_update
  strings_table
  trashinfo
  vm_detail_cache
  vm_managed
  vm_parallels
  vm_qemu
  vm_utm
  vm_virtualbox
  vm_vmware
)
