// event page script
var externalDownLoadLink = __EXTERNAL_DOWNLOAD_HOSTS__; var externalTargetLink = __EXTERNAL_TARGET_HOSTS__;
